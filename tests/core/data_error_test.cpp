// Every loader's faults read the same way: the file, then the field, then the problem, with nothing
// dangling when the file or the field is not known.
#include "core/data_error.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(DataErrorTest, MessageNamesTheFileThenTheFieldThenTheProblem) {
  struct Case {
    const char* file;
    const char* field;
    const char* problem;
    const char* message;
  };
  const Case cases[] = {
      {"data/cars.json", "player[2].price", "must be a whole number", "data/cars.json: player[2].price: must be a whole number"},
      {"oval.json", "", "not valid JSON: x", "oval.json: not valid JSON: x"},
      {"", "corvelBanerID", "unknown field", "corvelBanerID: unknown field"},  // the asset loader adds the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const DataError e(c.file, c.field, c.problem);
    EXPECT_STREQ(e.what(), c.message);
    EXPECT_EQ(e.file, c.file);
    EXPECT_EQ(e.field, c.field);
    EXPECT_EQ(e.problem, c.problem);
  }
}

}  // namespace
}  // namespace zv
