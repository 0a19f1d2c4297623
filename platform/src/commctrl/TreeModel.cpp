// Tree-view nodes.

#include "commctrl/TreeModel.h"

#include <algorithm>
#include <new>

namespace platform::commctrl {

namespace {

// Handles count up in steps that keep them clear of TVI_ROOT and friends
// (the highest values of the address space).
constexpr uintptr_t kHandleStep = 0x10;

}  // namespace

// Keeps the nodes in a map that owns them by handle, while their order lives in the raw pointers
// of each parent's kids. A sentinel node at level -1 holds the roots, so a root comes out at level
// 0. Inserting, removing and sorting edit the kids and mark the row list stale; Rows builds it
// again at the next request. Code that changes TVIS_EXPANDED on a node directly has to call
// RowsChanged, or the rows keep their old shape.
TreeModel::TreeModel() {
  m_top.state = TVIS_EXPANDED;
  m_top.level = -1;
}

TreeModel::Node* TreeModel::Find(HTREEITEM handle) const {
  auto found = m_nodes.find(handle);
  return found == m_nodes.end() ? nullptr : found->second.get();
}

TreeModel::Node* TreeModel::Insert(Node* parent, HTREEITEM after, Node data) {
  if (!parent)
    parent = &m_top;
  // Allocated before the sibling list is touched, so a failure here leaves the tree as it was.
  std::unique_ptr<Node> node(new (std::nothrow) Node(std::move(data)));
  if (!node)
    return nullptr;
  node->handle = reinterpret_cast<HTREEITEM>(m_nextHandle);
  m_nextHandle += kHandleStep;
  node->parent = parent == &m_top ? nullptr : parent;
  node->level = parent->level + 1;
  node->kids.clear();
  std::vector<Node*>& siblings = parent->kids;
  size_t at = siblings.size();
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    at = 0;
    // Stops at the first greater text, so the siblings must already be in order. Equal texts are
    // passed: "b" put into "a", "b", "c" lands at index 2.
    while (at < siblings.size() && lstrcmpiW(siblings[at]->text.c_str(), node->text.c_str()) <= 0)
      ++at;
  } else if (after != TVI_LAST) {
    // An unknown handle gives null, which is not among the siblings, so the position stays at the
    // end.
    auto sibling = std::find(siblings.begin(), siblings.end(), Find(after));
    if (sibling != siblings.end())
      at = static_cast<size_t>(sibling - siblings.begin()) + 1;
  }
  Node* raw = node.get();
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), raw);
  m_nodes.emplace(raw->handle, std::move(node));
  m_rowsValid = false;
  return raw;
}

std::vector<TreeModel::Node*> TreeModel::Subtree(Node* node) const {
  std::vector<Node*> order;
  std::vector<std::pair<Node*, size_t>> stack{{node, 0}};
  while (!stack.empty()) {
    // The index is advanced before emplace_back, which may move the stack and leave these
    // references dangling. For A with kids B and D, where B holds C, the order is C, B, D, A.
    auto& [current, next] = stack.back();
    if (next < current->kids.size()) {
      Node* kid = current->kids[next++];
      stack.emplace_back(kid, 0);
    } else {
      order.push_back(current);
      stack.pop_back();
    }
  }
  return order;
}

void TreeModel::Remove(Node* node) {
  if (!node || node == &m_top)
    return;
  Node* parent = node->parent ? node->parent : &m_top;
  std::vector<Node*>& siblings = parent->kids;
  // Unlinked while the node still exists; the erasing below frees it along with its subtree.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  for (Node* gone : Subtree(node))
    m_nodes.erase(gone->handle);
  m_rowsValid = false;
}

void TreeModel::SortChildren(Node* parent, bool recurse, PFNTVCOMPARE compare, LPARAM value) {
  if (!parent)
    parent = &m_top;
  if (compare) {
    // The callback gets the two params, not the handles, and a stable sort leaves nodes it calls
    // equal in their old order.
    std::stable_sort(parent->kids.begin(), parent->kids.end(),
                     [compare, value](const Node* a, const Node* b) { return compare(a->param, b->param, value) < 0; });
  } else {
    std::stable_sort(parent->kids.begin(), parent->kids.end(),
                     [](const Node* a, const Node* b) { return lstrcmpiW(a->text.c_str(), b->text.c_str()) < 0; });
  }
  if (recurse) {
    for (Node* kid : parent->kids)
      SortChildren(kid, true, compare, value);
  }
  m_rowsValid = false;
}

TreeModel::Node* TreeModel::NextSibling(const Node* node) const {
  const std::vector<Node*>& siblings = node->parent ? node->parent->kids : m_top.kids;
  auto at = std::find(siblings.begin(), siblings.end(), node);
  return at == siblings.end() || at + 1 == siblings.end() ? nullptr : *(at + 1);
}

TreeModel::Node* TreeModel::PreviousSibling(const Node* node) const {
  const std::vector<Node*>& siblings = node->parent ? node->parent->kids : m_top.kids;
  auto at = std::find(siblings.begin(), siblings.end(), node);
  return at == siblings.end() || at == siblings.begin() ? nullptr : *(at - 1);
}

bool TreeModel::IsUnder(const Node* node, const Node* ancestor) {
  for (const Node* above = node ? node->parent : nullptr; above; above = above->parent) {
    if (above == ancestor)
      return true;
  }
  return false;
}

bool TreeModel::IsShown(const Node* node) {
  for (const Node* above = node->parent; above; above = above->parent) {
    if (!(above->state & TVIS_EXPANDED))
      return false;
  }
  return true;
}

// Appends in display order, a node before its kids, and leaves out what lies under a closed node.
// The index is the size before the push, so it matches the position in m_rows.
void TreeModel::AddRows(const Node* parent) {
  for (Node* kid : parent->kids) {
    m_rowIndex[kid] = static_cast<int>(m_rows.size());
    m_rows.push_back(kid);
    if (kid->state & TVIS_EXPANDED)
      AddRows(kid);
  }
}

const std::vector<TreeModel::Node*>& TreeModel::Rows() {
  if (!m_rowsValid) {
    m_rows.clear();
    m_rowIndex.clear();
    AddRows(&m_top);
    m_rowsValid = true;
  }
  return m_rows;
}

int TreeModel::RowOf(const Node* node) {
  Rows();
  auto found = m_rowIndex.find(node);
  return found == m_rowIndex.end() ? -1 : found->second;
}

}  // namespace platform::commctrl
