#pragma once

namespace trevian::exchange {

// While it lives, whatever is written to the process's standard error goes nowhere. libxlsxwriter
// prints its own English diagnostics there with no switch to turn them off; the exception the
// writer throws names the cause in Russian, so the library's lines would only tell it twice, in
// a language the user does not read. Used only where no other thread writes messages.
class StandardErrorSilenced {
public:
    StandardErrorSilenced();
    ~StandardErrorSilenced();
    StandardErrorSilenced(const StandardErrorSilenced&) = delete;
    StandardErrorSilenced& operator=(const StandardErrorSilenced&) = delete;

private:
    int saved_ = -1;
};

} // namespace trevian::exchange
