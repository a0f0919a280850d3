/* The machine's floor for reading the batch's input: map the file, split it into lines and the
 * lines into fields, parse the year and the value of every row and sum them, on one thread or on
 * N, each thread taking a contiguous part of the file that starts after a line break. Nothing is
 * grouped and nothing is written, so no program that reads the same file and does the analysis
 * can be faster; its speed-up from 1 to N threads is what the disk cache, the memory bus and the
 * cores allow together.
 *
 * Usage: split_parse FILE [THREADS] [SEPARATOR]
 *   prints rows, the sum of years and the sum of values. With SEPARATOR (";" for a Russian
 *   spreadsheet's file, whose numbers have a decimal comma) the fields are split at that
 *   character only; without it at any of ";", "," and tab, which suits a file with "," between
 *   fields and "." in the numbers.
 * Build: cc -O2 -pthread split-parse.c -o split_parse
 */
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

struct part {
    const char* begin;
    const char* end;
    long long rows;
    long long yearSum;
    double valueSum;
    long long bad;
    char separator; /* 0: any of ';', ',' and tab */
};

/* A plain decimal with a point or a comma ("123.45", "123,45", "-7", "0.5"): the digits as an
 * integer and a power of ten, as a reader that knows its numbers have a few decimals would parse
 * them. */
static double parse_value(const char* p, const char* end, int* ok) {
    int negative = 0;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    unsigned long long digits = 0;
    int scale = 0, seen = 0, dot = 0;
    static const double tens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                  1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + (unsigned)(*p - '0');
            scale += dot;
            seen = 1;
        } else if ((*p == '.' || *p == ',') && !dot) {
            dot = 1;
        } else {
            break;
        }
    }
    *ok = seen && p == end && scale <= 18;
    double v = (double)digits / tens[scale <= 18 ? scale : 0];
    return negative ? -v : v;
}

static void* run(void* argument) {
    struct part* part = argument;
    const char* p = part->begin;
    while (p < part->end) {
        const char* line_end = memchr(p, '\n', (size_t)(part->end - p));
        if (!line_end) line_end = part->end;
        const char* stop = line_end;
        if (stop > p && stop[-1] == '\r') --stop;
        /* The fields: the last two are the year and the value, whatever the keys before them. */
        const char* fields[64];
        int count = 0;
        fields[count++] = p;
        if (part->separator) {
            const char separator = part->separator;
            for (const char* q = p; q < stop && count < 64; ++q) {
                if (*q == separator) fields[count++] = q + 1;
            }
        } else {
            for (const char* q = p; q < stop && count < 64; ++q) {
                if (*q == ';' || *q == ',' || *q == '\t') fields[count++] = q + 1;
            }
        }
        if (count >= 3) {
            const char* year = fields[count - 2];
            long y = 0;
            int yearDigits = 0;
            for (const char* q = year; q < fields[count - 1] - 1; ++q) {
                if (*q < '0' || *q > '9') { yearDigits = 0; break; }
                y = y * 10 + (*q - '0');
                ++yearDigits;
            }
            int ok = 0;
            double v = parse_value(fields[count - 1], stop, &ok);
            if (yearDigits && ok) {
                part->rows += 1;
                part->yearSum += y;
                part->valueSum += v;
            } else {
                part->bad += 1; /* the header */
            }
        }
        p = line_end + 1;
    }
    return NULL;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE [THREADS] [SEPARATOR]\n", argv[0]);
        return 2;
    }
    int threads = argc > 2 ? atoi(argv[2]) : 1;
    if (threads < 1 || threads > 1024) threads = 1;
    char separator = 0;
    if (argc > 3) {
        if (strlen(argv[3]) != 1) {
            fprintf(stderr, "%s: the separator is one character, not \"%s\"\n", argv[0], argv[3]);
            return 2;
        }
        separator = argv[3][0];
    }
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(argv[1]);
        return 2;
    }
    size_t size = (size_t)st.st_size;
    const char* data = size ? mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0) : "";
    if (data == MAP_FAILED) {
        perror("mmap");
        return 2;
    }
    madvise((void*)data, size, MADV_SEQUENTIAL);
    struct part* parts = calloc((size_t)threads, sizeof *parts);
    pthread_t* ids = calloc((size_t)threads, sizeof *ids);
    const char* begin = data;
    const char* end = data + size;
    for (int t = 0; t < threads; ++t) {
        const char* stop = t + 1 == threads ? end : data + size / (size_t)threads * (size_t)(t + 1);
        if (stop < begin) stop = begin;
        while (stop < end && stop[-1] != '\n') ++stop;
        parts[t].begin = begin;
        parts[t].end = stop;
        parts[t].separator = separator;
        begin = stop;
    }
    for (int t = 0; t < threads; ++t) pthread_create(&ids[t], NULL, run, &parts[t]);
    long long rows = 0, years = 0, bad = 0;
    double values = 0;
    for (int t = 0; t < threads; ++t) {
        pthread_join(ids[t], NULL);
        rows += parts[t].rows;
        years += parts[t].yearSum;
        values += parts[t].valueSum;
        bad += parts[t].bad;
    }
    printf("rows %lld, years %lld, values %.6f, other lines %lld\n", rows, years, values, bad);
    return 0;
}
