"""Which mangled names of the start-up order are the program's own code.

The order file (app/startup-order.txt) lists the functions that run up to the first paint, for the
link to place together. Only the program's own functions belong there: the names of the standard
library's, Qt's and Boost's template instantiations, and of the compiler's clones of a function
(".isra.0", ".constprop.0", ".part.0", ".cold"), change with the compiler and the libraries' versions
and with any change of inlining, while the program's own names change only with its code.
"""
import re

# The outermost scopes that belong to the libraries rather than to the program.
FOREIGN_SCOPES = {"std", "__gnu_cxx", "__cxxabiv1", "boost"}
# Qt's classes and namespaces: QString, QArrayDataPointer, QtPrivate.
QT_NAME = re.compile(r"Qt?[A-Z]")
# The compiler's copies of a function, specialised or split: not a name of the source.
CLONE = re.compile(r"\.(isra|constprop|part|cold|lto_priv|localalias)(\.\d+)?")
# A static initialiser of one of the program's files.
FILE_INITIALISER = re.compile(r"_GLOBAL__sub_I_[\w.+-]+\.(cpp|cc|cxx)")
# The standard library's abbreviations (St = std::, Sa = std::allocator, Ss = std::string...).
STANDARD_ABBREVIATION = re.compile(r"S[tabsiod]")


def outermost_scope(mangled):
    """The first name of a mangled function's qualified name ("trevian" in trevian::Bind<...>),
    "std" for the standard library's abbreviations, or None when it is not a mangled function."""
    if not mangled.startswith("_Z"):
        return None
    rest = mangled[2:]
    # A thunk (Th<offset>_, Tv<offset>_<offset>_) leads to the function it adjusts for.
    thunk = re.match(r"T[hv](n?\d+_)+", rest)
    if thunk:
        rest = rest[thunk.end():]
    nested = rest.startswith("N")
    if nested:
        rest = rest[1:]
        rest = re.sub(r"^[rVK]*[RO]?", "", rest)
    elif rest.startswith("L"):  # internal linkage
        rest = rest[1:]
    if STANDARD_ABBREVIATION.match(rest):
        return "std"
    length = re.match(r"\d+", rest)
    if not length:
        return None
    start = length.end()
    return rest[start:start + int(length.group())]


def is_own(mangled):
    """Whether the name is one of the program's own functions, stable across builds of its code."""
    if mangled == "main" or FILE_INITIALISER.fullmatch(mangled):
        return True
    if CLONE.search(mangled):
        return False
    scope = outermost_scope(mangled)
    if scope is None:
        return False
    return scope not in FOREIGN_SCOPES and not QT_NAME.match(scope)
