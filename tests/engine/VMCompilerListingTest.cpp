// Golden listings: every script in data/compiler/ is compiled and what the engine prints
// (announcements, the "#pragma trace" + "#pragma decode" listing, parse-error reports)
// is compared byte for byte with the .listing file beside it. Scripts under
// data/compiler/imports/ are only imported by the others.
//
// After a deliberate change of the compiler's code, HX_UPDATE_GOLDEN=1 rewrites the
// listings; review the difference before keeping it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CompilerTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string FixtureFolder() { return std::string(HX_TEST_DATA) + "/compiler/"; }

std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(FixtureFolder(), ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".orvin") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class GoldenListing : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenListing, MatchesByteForByte) {
  const std::string folder = FixtureFolder();
  const std::string script = folder + GetParam() + ".orvin";
  const std::string golden = folder + GetParam() + ".listing";
  std::string listing = ListScript(script, folder);
  if (getenv("HX_UPDATE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary) << listing;
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden;
  EXPECT_EQ(listing, ReadFile(golden));
}

INSTANTIATE_TEST_SUITE_P(Compiler, GoldenListing, ::testing::ValuesIn(FixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(GoldenListingSet, EveryFormHasAFixture) {
  // The forms the listings must cover; a missing fixture fails here rather than silently.
  const char* const required[] = {
      "decl_function_empty", "decl_class_base", "decl_member_function", "decl_static_method", "decl_define",
      "decl_const", "decl_import", "decl_pragma_showlines", "decl_pragma_decode_only", "stmt_if_else",
      "stmt_while", "stmt_do_continue", "stmt_for", "stmt_for_empty", "stmt_loops_ten", "expr_levels",
      "expr_lvalues", "expr_element_compound", "expr_postfix_incdec", "expr_send", "expr_or_chain",
      "expr_cast_call", "err_loops_eleven", "err_minus_minus", "err_return_empty", "err_remainder_assign",
  };
  std::vector<std::string> names = FixtureNames();
  for (const char* name : required) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

}  // namespace
