#include "texts.h"

#include <algorithm>

namespace texts {

namespace {

std::string blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

}  // namespace

std::string generatorUsage(long long number, long long seed, long long range, long long shift)
{
    return "\nUsage: spawnValues [number [seed value [ range [shift] ] ] ]\n" + blanks(20) +
           "number = " + std::to_string(number) + "\n" + blanks(28) + "seed" + blanks(3) + "= " +
           std::to_string(seed) + "\n" + blanks(41) + "range =" + std::to_string(range) + "\n" +
           blanks(48) + "shift =" + std::to_string(shift) + "\n";
}

std::string generatorDefaultUsage() { return generatorUsage(5, 760956975, 100, 1); }

std::string generatorLine(long long index, long long value)
{
    return "\nRANDOMS_" + std::to_string(index) + " -> " + std::to_string(value);
}

std::string generatorLines(const std::vector<long long> &values)
{
    std::string text;
    for (size_t k = 0; k < values.size(); k++)
        text += generatorLine(static_cast<long long>(k), values[k]);
    return text;
}

std::string deleteLine(const std::string &name) { return "\ndelete old:" + blanks(5) + name; }

std::string deletedSummary(long long count)
{
    return "\n Deleted " + std::to_string(count) + " found files with the prfeix RANDOMS_ before generation\n";
}

std::string collectorHead(const std::string &prefix)
{
    return "\nstubLength=5\n\nUsage: PrefixTallyReport [FilePrefix ]\n" + blanks(26) + "FilePrefix = " + prefix +
           "\n\n Creates the files  OUTPUT, OUTPUTNUMBER, OUTPUTSUM";
}

std::string countLine(long long matched) { return "\n" + blanks(5) + "NUMBER of matched files=" + std::to_string(matched); }

std::string valueLine(const std::string &suffix, long long value)
{
    return "\n[" + suffix + "] = " + std::to_string(value);
}

std::string statistics(long long all, long long badFile, long long badValue, long long min, long long max,
                       long long average, long long sum)
{
    return "\nStatistics:\n  All = " + std::to_string(all) + " BadFile = " + std::to_string(badFile) +
           " BadValue = " + std::to_string(badValue) + " Min= " + std::to_string(min) + " Max= " +
           std::to_string(max) + " Avarage = " + std::to_string(average) + " Summ= " + std::to_string(sum) + "\n";
}

std::string equation(long long result, long long first, char symbol, long long second)
{
    return "\nThe file with abstract logical  name OUTPUT\ncontaining the value " + std::to_string(result) + " = " +
           std::to_string(first) + " (INPUT1) " + symbol + " " + std::to_string(second) +
           " (INPUT2) closed succesfully.\n";
}

std::string negation(long long result, long long first)
{
    return "\nThe file with abstract logical  name OUTPUT\ncontaining the value " + std::to_string(result) +
           " =  ! " + std::to_string(first) + " (INPUT1) closed succesfully.\n";
}

std::string badOperator(const std::string &argument)
{
    return "\nThe operator found in argument position = " + argument + " is not among the interpretables: ASMDN\n";
}

std::string noNumber(const char *name)
{
    return std::string("\nError: the file associated to the abstract name ") + name + " holds no number\n";
}

std::string outOfSpan(const char *name)
{
    return std::string("\nError: the value in the file associated to the abstract name ") + name +
           " is outside the signed 32-bit span\n";
}

// text with the run of lines that begin with lead (lead starts with a line
// feed), which come in listing order, put in order.
std::string sortLines(const std::string &text, const std::string &lead)
{
    size_t first = text.find(lead);
    if (first == std::string::npos)
        return text;
    std::vector<std::string> lines;
    size_t at = first;
    while (at < text.size() && text.compare(at, lead.size(), lead) == 0) {
        size_t end = text.find('\n', at + 1);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    std::sort(lines.begin(), lines.end());
    std::string result = text.substr(0, first);
    for (const std::string &line : lines)
        result += line;
    return result + text.substr(at);
}

}  // namespace texts
