/*
 * Checks the procedure list in memory, without files: order by code, fetching by position, look-up
 * by code, and the limits of each. The list is one for the whole process, so the fixture empties
 * it before each test. Where order matters, a record carries its insertion number as its function,
 * which makes records of equal code distinguishable when the list is read back.
 */
#include "procedures/procedure_list.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <vector>

namespace zor {
namespace {

using testing::ForEachCase;

// The group is set so that a record found can be told from a key that holds only a code.
ProcedureRecord WithCode(std::string_view code, std::string_view function = "") {
    ProcedureRecord r;
    r.Code = code;
    r.Function = function;
    r.Group = "G";
    return r;
}

// Joins code and function, so 1050 inserted first reads 10501. Positions start at 1, and the first
// failed fetch ends the list.
std::vector<std::string> ListedCodesAndFunctions() {
    std::vector<std::string> out;
    ProcedureRecord r;
    for (int i = 1; GetProcedure(r, i); ++i) out.push_back(r.Code.str() + r.Function.str());
    return out;
}

class ProcedureList : public ::testing::Test {
protected:
    void SetUp() override { InitProcedureList(); }
};

TEST_F(ProcedureList, FreshListIsEmpty) {
    EXPECT_EQ(ProcedureCount(), 0);
    ProcedureRecord r = WithCode("1000", "keep");
    EXPECT_FALSE(GetProcedure(r, 1));
    EXPECT_EQ(r.Function, "keep");
    // Unlike a fetch outside the list, which leaves the record alone, a failed look-up empties it,
    // key included.
    EXPECT_FALSE(FindProcedureByCode(r));
    EXPECT_EQ(r, ProcedureRecord{});
}

TEST_F(ProcedureList, CodesSortAsStringsAndTiesKeepInsertionOrder) {
    // The numbers run from 1 to 7 in this order. The code 100 is fifth and is listed as 1005,
    // before 1000, and 999 comes last because its first character decides.
    for (const char* code : {"1050", "1000", "999", "1050", "100", "", "1020"})
        InsertProcedure(WithCode(code, std::to_string(ProcedureCount() + 1)));
    EXPECT_EQ(ProcedureCount(), 7);
    EXPECT_EQ(ListedCodesAndFunctions(),
              (std::vector<std::string>{"6", "1005", "10002", "10207", "10501", "10504", "9993"}));
}

// Records inserted after the list has been read take their places among the
// others, after the equal codes already in.
TEST_F(ProcedureList, InsertsAfterReadingKeepCodeOrderAndTies) {
    for (const char* code : {"1050", "1000"})
        InsertProcedure(WithCode(code, std::to_string(ProcedureCount() + 1)));
    EXPECT_EQ(ListedCodesAndFunctions(), (std::vector<std::string>{"10002", "10501"}));
    // The read above lies between the inserts on purpose: order must hold for a list already read.
    // The new 1050 is number 3 and goes after number 1.
    for (const char* code : {"1050", "1020", "", "9999"})
        InsertProcedure(WithCode(code, std::to_string(ProcedureCount() + 1)));
    EXPECT_EQ(ListedCodesAndFunctions(),
              (std::vector<std::string>{"5", "10002", "10204", "10501", "10503", "99996"}));
    ProcedureRecord r = WithCode("1050");
    EXPECT_TRUE(FindProcedureByCode(r));
    EXPECT_EQ(r.Function, "1");
    r = WithCode("");
    EXPECT_TRUE(FindProcedureByCode(r));
    EXPECT_EQ(r.Function, "5");
}

TEST_F(ProcedureList, FindReturnsTheFirstOfEqualCodesAndNoPrefixMatches) {
    for (const char* code : {"1050", "1000", "1050", "1020"})
        InsertProcedure(WithCode(code, std::to_string(ProcedureCount() + 1)));
    ProcedureRecord r;
    r.Code = "1050";
    ASSERT_TRUE(FindProcedureByCode(r));
    EXPECT_EQ(r.Function, "1");
    EXPECT_EQ(r.Group, "G");

    // A prefix, a code past the last, the empty code, a leading blank, and the letter O in place
    // of a zero.
    ForEachCase({"105", "2000", "", " 105", "1O50"}, [&](const char* key) {
        ProcedureRecord miss = WithCode(key, "stale");
        miss.Notes = "old";
        EXPECT_FALSE(FindProcedureByCode(miss)) << key;
        EXPECT_EQ(miss, ProcedureRecord{}) << "every field emptied, key included: " << key;
    });
}

TEST_F(ProcedureList, PositionsOutsideTheListLeaveTheRecord) {
    InsertProcedure(WithCode("1000"));
    InsertProcedure(WithCode("2000"));
    // With two records only 1 and 2 are valid, so 3 is the nearest miss above and 0 the nearest
    // below.
    ForEachCase({0, -1, -32768, 3, 100000}, [&](const int n) {
        ProcedureRecord r = WithCode("x", "unchanged");
        EXPECT_FALSE(GetProcedure(r, n)) << n;
        EXPECT_EQ(r.Function, "unchanged") << n;
    });
    ProcedureRecord r;
    EXPECT_TRUE(GetProcedure(r, 2));
    EXPECT_EQ(r.Code, "2000");
}

TEST_F(ProcedureList, InsertKeepsCopiesAndReinitAbandonsTheOldList) {
    ProcedureRecord r = WithCode("1000", "original");
    InsertProcedure(r);
    r.Function = "changed by caller";
    ProcedureRecord got;
    GetProcedure(got, 1);
    EXPECT_EQ(got.Function, "original");
    InitProcedureList();
    EXPECT_EQ(ProcedureCount(), 0);
}

TEST_F(ProcedureList, LargeListCountsPastSixteenBits) {
    for (int i = 0; i < 100000; ++i) {
        char code[5];
        // Codes count down from 9999 to 0000 ten times over, so the input is in reverse order and
        // each code has ten ties.
        std::snprintf(code, sizeof code, "%04d", 9999 - (i % 10000));
        InsertProcedure(WithCode(code));
    }
    EXPECT_EQ(ProcedureCount(), 100000);
    ProcedureRecord first, last;
    ASSERT_TRUE(GetProcedure(first, 1));
    ASSERT_TRUE(GetProcedure(last, 100000));
    EXPECT_EQ(first.Code, "0000");
    EXPECT_EQ(last.Code, "9999");
    // Its empty code sorts before all others, so the first comparison needs no special case.
    ProcedureRecord previous;
    for (int i = 1; i <= ProcedureCount(); ++i) {
        ProcedureRecord r;
        GetProcedure(r, i);
        ASSERT_FALSE(CodeLess(r.Code, previous.Code)) << i;
        previous = r;
    }
}

TEST(CodeOrder, BytesCompareUnsigned) {
    EXPECT_TRUE(CodeLess("1000", "999"));
    EXPECT_TRUE(CodeLess("100", "1000"));
    EXPECT_TRUE(CodeLess("", "0"));
    // As a signed char this byte would be negative and sort before the digits.
    EXPECT_TRUE(CodeLess("9999", "\x80"));
    EXPECT_TRUE(CodeLess("A", "a"));
    EXPECT_FALSE(CodeLess("1050", "1050"));
}

}  // namespace
}  // namespace zor
