// The count of a file's users as Processes Using shows it: the users in the singular or plural,
// and those that map the file only as data added apart.
#include <gtest/gtest.h>

#include "ProcessUsers.h"

namespace {

TEST(UserCountTextTest, UsersAndDataOnlyMappers) {
    const struct {
        size_t users;
        size_t dataOnly;
        const char* text;
    } cases[] = {
        {.users = 0, .dataOnly = 0, .text = "No process maps this file"},
        {.users = 1, .dataOnly = 0, .text = "1 process"},
        {.users = 3, .dataOnly = 0, .text = "3 processes"},
        {.users = 0,
         .dataOnly = 1,
         .text = "No process maps this file as code; 1 more maps it only as data"},
        {.users = 1, .dataOnly = 2, .text = "1 process; 2 more map it only as data"},
        {.users = 12, .dataOnly = 1, .text = "12 processes; 1 more maps it only as data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::UserCountText(c.users, c.dataOnly), c.text) << c.users << " " << c.dataOnly;
    }
}

}  // namespace
