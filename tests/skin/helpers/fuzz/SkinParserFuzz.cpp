// Fuzz target of the skin scanner and parser: any bytes must give a tree or
// an error text, never a crash, a leak or a read outside the input.
#include "skin/SkinParser.h"

#include <cstdlib>

namespace {

void Walk(const SkinNode* node) {
  for (int i = 0; i < node->GetAttrCount(); ++i) {
    const SkinAttribute* attr = nullptr;
    if (!node->GetAttr(i, &attr))
      abort();
    if (attr->type == kSkinAttrList && attr->value > 0 && !attr->list)
      abort();
  }
  for (int i = 0; i < node->GetChildCount(); ++i) {
    if (node->GetChild(i)->GetParent() != node)
      abort();
    Walk(node->GetChild(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  SkinNode* root = nullptr;
  const int result = ParseSkin(reinterpret_cast<const char*>(data), size, &root);
  if ((result == kSkinParseOk) != (root != nullptr))
    abort();
  if (root) {
    Walk(root);
    DeleteSkinTree(root);
  } else if (GetSkinErrorText()[0] != u'L') {
    abort();  // every failure leaves "Line n: ..."
  }
  return 0;
}
