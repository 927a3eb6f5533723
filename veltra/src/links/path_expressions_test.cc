// Path parts with "|" alternatives and "$" variables.
#include "veltra/testing/tree_builder_test_support.h"

namespace database {
namespace {

class PathExpressionTest : public TreeBuilderFixture {
 protected:
  // /a, /q, /r, /s/t, /x/keep, /y/z and /d with one child; variables below /env.
  void BuildTree() {
    for (const char* dir : {"a", "q", "r", "s", "s/t", "x", "y", "y/z", "d", "env", "xb"}) {
      Make(dir, BuiltinKind::kDir);
    }
    MakeInt("x/keep", 1);
    MakeInt("d/child", 2);
  }

  // Where the text leads from the root, or the internal code it fails with.
  std::string Where(const char* text) {
    try {
      return PathText(*At(text));
    } catch (const error_type& error) {
      return "error " + std::to_string(error.code);
    }
  }
};

TEST_F(PathExpressionTest, AlternativesTakeTheFirstThatResolvesToTheEnd) {
  BuildTree();
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"nope|y", "/y"},
      {"y|x", "/y"},
      {"x|y/z", "/y/z"},          // x exists, but x/z does not
      {"y|x/keep", "/x/keep"},
      {"|y", "/y"},               // an empty first piece is skipped
      {"nope||y", "/y"},
      {"nope|", "error 4"},       // the empty last piece names an empty name
      {"nope|gone", "error 4"},
      {"x|y/..", "/"},
      {"d/nope|child", "/d/child"},
  };
  for (const Case& c : cases) EXPECT_EQ(Where(c.text), c.where) << c.text;
}

TEST_F(PathExpressionTest, VariablesComeFromEnvAndMayHoldSeveralLevels) {
  BuildTree();
  MakeText("env/v", "a");
  MakeText("env/empty", "");
  MakeText("env/x", "x");
  MakeText("env/ab", "y");
  MakeText("env/deep", "s/t");
  MakeText("env/top", "/r");
  MakeText("env/indirect", "$v");
  MakeText("env/later", "${deep}");
  MakeText("env/alt", "nope|y");
  MakeInt("env/number", 5);
  Make("5", BuiltinKind::kDir);
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"$v", "/a"},
      {"${v}", "/a"},
      {"d/$empty", "/d"},          // an empty value stands for the node reached
      {"${x}b", "/xb"},
      {"$ab", "/y"},               // the name runs to the end: "ab", not "a"
      {"$deep", "/s/t"},
      {"$deep/..", "/s"},          // parts after the variable go on below its levels
      {"q/$top", "/r"},            // an absolute value starts at the top
      {"$indirect", "/a"},         // a second pass expands "$v"
      {"$later", "/s/t"},
      {"$alt/z", "/y/z"},
      {"$number", "/5"},
      {"${}a", "/a"},              // an empty reference stands for nothing
      {"nope|$v", "/a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Where(c.text), c.where) << c.text;
}

TEST_F(PathExpressionTest, WithoutEnvTheTopsChildrenAreTheVariables) {
  Make("target", BuiltinKind::kDir);
  MakeText("v", "target");
  EXPECT_EQ(Where("$v"), "/target");
}

// A missing variable once resolved from the node reached, a self-referring one
// expanded without end, and an exception in the expanded text's resolution
// was taken as success.
TEST_F(PathExpressionTest, ExpressionsThatNameNoNodeFail) {
  BuildTree();
  MakeText("env/self", "$self");
  MakeText("env/ping", "$pong");
  MakeText("env/pong", "x$ping");
  MakeText("env/double", "$double$double");
  MakeText("env/gone", "gone/x");
  MakeText("env/up", "..");
  MakeText("env/v", "a");
  struct Case {
    const char* text;
    int32_t raised;
  } cases[] = {
      {"$missing", kErrNotFound},
      {"d/x$missing", kErrNotFound},
      {"a$", kErrNotFound},          // a "$" at the end names nothing
      {"$self", kErrNotFound},
      {"$ping", kErrNotFound},
      {"$double", kErrNotFound},
      {"$gone", kErrNotFound},
      {"$up", kErrNoParent},         // ".." at the top raises inside the expansion
      {"$v/nope", kErrNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveError(c.text), c.raised) << c.text;
    EXPECT_EQ(ResolveError(c.text, true), kErrNotFound) << c.text;
  }
}

TEST_F(PathExpressionTest, AnEnvThatIsNoContainerFindsNoVariables) {
  Make("a", BuiltinKind::kDir);
  MakeText("env", "a");
  EXPECT_EQ(ResolveError("$env"), kErrNotFound);
}

TEST_F(PathExpressionTest, ExpressionsInMakesAndInLinkPaths) {
  BuildTree();
  MakeText("env/v", "a");
  Make("$v/new", BuiltinKind::kDir);
  EXPECT_EQ(Where("a/new"), "/a/new");
  Make("nope|y/made", BuiltinKind::kDir);
  EXPECT_EQ(Where("y/made"), "/y/made");

  MakeInt("y/z/value", 9);
  MakeLink("l", "nope|$v/../y/z/value");
  EXPECT_EQ(ReadInt("l"), 9);
}

}  // namespace
}  // namespace database
