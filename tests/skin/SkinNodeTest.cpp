/*
 * Parses short skins and checks how the first element below the root answers questions about its
 * attributes and children. A test calls Parse first, which leaves the tree in m_root and that
 * element in m_node, and then queries m_node. TearDown deletes the tree through m_root, so m_node
 * and the attribute pointers are used only within the test body.
 */
#include "skin/SkinParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class SkinNodeTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE;
  // without that a test would go on with a null m_node.
  void Parse(const std::string& text) {
    ASSERT_EQ(kSkinParseOk, ParseSkin(text.data(), text.size(), &m_root)) << text;
    m_node = m_root->GetChild(0);
  }
  void TearDown() override { DeleteSkinTree(m_root); }

  SkinNode* m_root = nullptr;
  SkinNode* m_node = nullptr;
};

TEST_F(SkinNodeTest, FindAttrLooksUpNameTogetherWithType) {
  ASSERT_NO_FATAL_FAILURE(Parse("<time [4,5] name=3 digits=[1,2,3] name=\"t\"/>"));
  const SkinAttribute sentinel = {};
  // Starts at a non-null sentinel, so the null check below proves that a failed lookup clears the
  // pointer.
  const SkinAttribute* attr = &sentinel;
  EXPECT_FALSE(m_node->FindAttr("digits", kSkinAttrInteger, &attr));
  EXPECT_EQ(nullptr, attr);
  ASSERT_TRUE(m_node->FindAttr("digits", kSkinAttrList, &attr));
  // For a list, SkinAttrInt gives the number of entries: 3 for [1,2,3] and 2 for the unnamed
  // [4,5].
  EXPECT_EQ(3, SkinAttrInt(attr));
  ASSERT_TRUE(m_node->FindAttr(nullptr, kSkinAttrList, &attr));
  EXPECT_EQ(2, SkinAttrInt(attr));
  EXPECT_EQ(4, attr->list[0]);
  // name=3 comes first but is an integer, so the string lookup passes over it and finds "t".
  ASSERT_TRUE(m_node->FindAttr("name", kSkinAttrString, &attr));
  EXPECT_STREQ("t", SkinAttrText(attr));
  EXPECT_FALSE(m_node->FindAttr("Name", kSkinAttrString, &attr));
  EXPECT_FALSE(m_node->FindAttr("name", kSkinAttrString, nullptr));
}

TEST_F(SkinNodeTest, FirstOccurrenceOfNameWins) {
  ASSERT_NO_FATAL_FAILURE(Parse("<a x=1 x=2/>"));
  const SkinAttribute* attr = nullptr;
  ASSERT_TRUE(m_node->FindAttr("x", kSkinAttrInteger, &attr));
  EXPECT_EQ(1, SkinAttrInt(attr));
}

TEST_F(SkinNodeTest, MatchFillsFoundRequestsEvenWhenOneIsMissing) {
  ASSERT_NO_FATAL_FAILURE(Parse("<info author=\"me\" name=\"skin\" name=\"second\"/>"));
  SkinAttribute requests[3] = {{kSkinAttrString, "name", 0, nullptr, 1},
                               {kSkinAttrString, "author", 0, nullptr, 0},
                               {kSkinAttrString, "comments", 0, nullptr, 1}};
  EXPECT_FALSE(m_node->Match(requests, 3));
  EXPECT_EQ(1u, requests[0].matched);
  EXPECT_STREQ("skin", SkinAttrText(&requests[0]));
  EXPECT_EQ(1u, requests[1].matched);
  EXPECT_STREQ("me", SkinAttrText(&requests[1]));
  EXPECT_EQ(0u, requests[2].matched);
  // Zero requests succeed, but a null array fails even with a count of zero.
  EXPECT_TRUE(m_node->Match(requests, 0));
  EXPECT_FALSE(m_node->Match(nullptr, 0));
}

TEST_F(SkinNodeTest, BareFlagIsStringWithoutValue) {
  ASSERT_NO_FATAL_FAILURE(Parse("<text bold/>"));
  const SkinAttribute* attr = nullptr;
  ASSERT_TRUE(m_node->FindAttr("bold", kSkinAttrString, &attr));
  EXPECT_EQ(nullptr, SkinAttrText(attr));
}

TEST_F(SkinNodeTest, OutOfRangeIndexesGiveNothing) {
  ASSERT_NO_FATAL_FAILURE(Parse("<a x=1><b/></a>"));
  const SkinAttribute* attr = nullptr;
  EXPECT_FALSE(m_node->GetAttr(1, &attr));
  EXPECT_FALSE(m_node->GetAttr(-1, &attr));
  EXPECT_FALSE(m_node->GetAttr(0, nullptr));
  EXPECT_NE(nullptr, m_node->GetChild(0));
  EXPECT_EQ(nullptr, m_node->GetChild(1));
  EXPECT_EQ(nullptr, m_node->GetChild(-1));
}

}  // namespace
