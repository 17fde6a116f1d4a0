// The typical road through all three programs in one directory: generate,
// collect, divide the sum by the count.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "texts.h"

using namespace harness;
using namespace texts;

namespace {

// Each run works on what the one before left in the same sandbox: the collector reads the
// generated RANDOMS_ files, and its sum and count files are copied into the calculator's operands,
// so the order of the runs is fixed.
TEST(Chain, GenerateCollectDivide)
{
    const std::vector<long long> values = {67, 41, 82, 42, 13, 59, 22, 41, 36, 44};
    Sandbox box;
    Result generated = box.run(spawnValues, {"10", "42", "100", "1"});
    EXPECT_EQ(generated.out, generatorUsage(10, 42, 100, 1) + generatorLines(values) + "\n");
    EXPECT_EQ(generated.err, "");
    // Stops here on failure, since the collector would have no complete set of files to read.
    ASSERT_EQ(generated.status, 0);

    Result collected = box.run(prefixTallyReport, {"RANDOMS_"});
    std::string lines;
    for (size_t k = 0; k < values.size(); k++)
        lines += valueLine(std::to_string(k), values[k]);
    // Directory order is not fixed, so the value lines are sorted; suffixes 0 to 9 already sort as
    // text, while a [10] would come before [2].
    EXPECT_EQ(sortLines(collected.out, "\n["),
              collectorHead("RANDOMS_") + countLine(10) + lines + statistics(10, 0, 0, 13, 82, 44, 447));
    EXPECT_EQ(collected.err, "");
    ASSERT_EQ(collected.status, 0);
    EXPECT_EQ(box.read("OUTPUT"), "10");
    EXPECT_EQ(box.read("OUTPUTSUM"), "447");
    EXPECT_EQ(box.read("OUTPUTNUMBER"), "10");

    box.put({file("INPUT1", box.read("OUTPUTSUM")), file("INPUT2", box.read("OUTPUTNUMBER"))});
    Result divided = box.run(pairCalc, {"D"});
    // 447 / 10 is 44.7, truncated to 44, the same average the collector reported.
    EXPECT_EQ(divided.out, calculatorUsage + equation(44, 447, '/', 10));
    EXPECT_EQ(divided.err, "");
    EXPECT_EQ(divided.status, 0);
    // The calculator replaces the collector's 10 in the shared OUTPUT.
    EXPECT_EQ(box.read("OUTPUT"), "44");
}

}  // namespace
