/*
 * What pairCalc A does, as a plain C program making the same library
 * calls: the usage text, two operand files opened and read, the sum
 * written to OUTPUT, the equation printed.  The baseline for pairCalc's
 * start-up and per-run instruction count.
 */
#include <ctype.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(void)
{
    fputs("\nUSAGE:\n      Possible arguments must be: {A(dd)|S(ubtract)|M(ultiply)|D(ivide)|N(egate)}\n"
          "      Input Files \"INPUT1\" , \"INPUT2\" if argument is not \"N(egate)\"\n"
          "      Input File  \"INPUT1\"            if argument is     \"N(egate)\"\n"
          "      Result - if can be built - is stored in file \"OUTPUT\"\n\n", stdout);
    int files[2] = { open("INPUT1", O_RDONLY), open("INPUT2", O_RDONLY) };
    int operand[2] = { 0, 0 };
    for (int i = 0; i < 2; i++) {
        char buffer[4096];
        ssize_t n = read(files[i], buffer, sizeof buffer);
        close(files[i]);
        for (ssize_t k = 0; k < n && isdigit((unsigned char)buffer[k]); k++)
            operand[i] = operand[i] * 10 + (buffer[k] - '0');
    }
    int result = operand[0] + operand[1];
    int out = open("OUTPUT", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    char text[12];
    int length = snprintf(text, sizeof text, "%d", result);
    if (write(out, text, (size_t)length) != length)
        return 1;
    close(out);
    printf("\nThe file with abstract logical  name OUTPUT\ncontaining the value %d = %d (INPUT1) %c %d (INPUT2) "
           "closed succesfully.\n", result, operand[0], '+', operand[1]);
    return 0;
}
