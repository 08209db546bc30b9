#include "search/SearchTypes.h"

#include <gtest/gtest.h>

using namespace kelvane;

// Saved settings and results name the lists by these words.
TEST(SearchTypes, ListNamesAreTheStoredWords) {
  EXPECT_EQ(SearchListName(TSearchList::Biggest), "Biggest");
  EXPECT_EQ(SearchListName(TSearchList::Oldest), "Oldest");
  EXPECT_EQ(SearchListName(TSearchList::Temporary), "Temporary");
  EXPECT_EQ(SearchListName(TSearchList::Internet), "Internet");
}
