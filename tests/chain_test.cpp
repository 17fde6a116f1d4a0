// The typical road through all three programs in one directory: generate,
// collect, divide the sum by the count.
#include <string>

#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

TEST(Chain, GenerateCollectDivide)
{
    Sandbox box;
    Result generated = box.run(spawnValues, {"10", "42", "100", "1"});
    ASSERT_EQ(generated.status, 0) << generated.err;

    Result collected = box.run(prefixTallyReport, {"RANDOMS_"});
    ASSERT_EQ(collected.status, 0) << collected.err;
    EXPECT_NE(collected.out.find("Min= 13 Max= 82 Avarage = 44 Summ= 447\n"), std::string::npos);

    box.put({file("INPUT1", box.read("OUTPUTSUM")), file("INPUT2", box.read("OUTPUTNUMBER"))});
    Result divided = box.run(pairCalc, {"D"});
    EXPECT_EQ(divided.status, 0) << divided.err;
    EXPECT_EQ(divided.err, "");
    EXPECT_NE(divided.out.find("\ncontaining the value 44 = 447 (INPUT1) / 10 (INPUT2) closed succesfully.\n"),
              std::string::npos);
    EXPECT_EQ(box.read("OUTPUT"), "44");
}
