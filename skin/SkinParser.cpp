// Recursive descent over the grammar below. Error reporting follows the
// error rules of the grammar: on the first token no rule accepts, "parse
// error" is reported, and the innermost construct that can absorb an error
// adds its own message; every error ends the parse.
//
//   skin        := elements | error
//   elements    := element*
//   element     := "<" IDENT header "/>"
//                | "<" IDENT header ">" elements "</" IDENT ">"
//                | "<" IDENT header ">" elements error     "</%s> missing!"
//   header      := [position] attribute* | error         "Unknown attribute type!"
//   position    := "[" NUMBER "," NUMBER ("," NUMBER "," NUMBER)? "]"
//   attribute   := IDENT | IDENT "=" (STRING | NUMBER | list)
//                | IDENT "=" error                       "Check right side of an assignment!"
//   list        := "[" NUMBER ("," NUMBER)* "]"
//
// The closing tag's name is not compared with the opening one. The depth of
// the equivalent shift-reduce parser's stack is tracked so that deep nesting
// ends with "parser stack overflow" at the same limit.
#include "skin/SkinParser.h"

#include "foundation/PtrArray.h"
#include "foundation/RecordArray.h"
#include "skin/SkinScanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const int kStackLimit = 10000;
const int kErrorTextMax = 320;

const char kParseError[] = "parse error";
const char kCloseMissing[] = "</%s> missing!";
const char kUnknownAttribute[] = "Unknown attribute type!";
const char kBadRightSide[] = "Check right side of an assignment!";
const char kStackOverflow[] = "parser stack overflow";
const char kOutOfMemory[] = "out of memory";

// The scanner and parser state of the one parse that runs at a time.
struct SkinParseState {
  SkinScanner scanner;
  int token = kSkinEndOfInput;
  int stackDepth = 0;
  int result = kSkinParseOk;
  WCHAR errorText[kErrorTextMax] = {};
};

SkinParseState g_parse;

void DestroyAttribute(void* element) { FreeSkinAttribute(static_cast<SkinAttribute*>(element)); }
void DestroyNodeTree(void* element) { DeleteSkinTree(*static_cast<SkinNode**>(element)); }

typedef RecordArray<SkinAttribute> AttributeList;

void NextToken() { g_parse.token = g_parse.scanner.Scan(); }

// Every failure ends the parse; the first one decides the result.
bool Fail(int result) {
  if (g_parse.result == kSkinParseOk)
    g_parse.result = result;
  return false;
}

bool SyntaxError(const char* recovery, const char* name) {
  ReportSkinError(kParseError);
  if (recovery) {
    char message[kSkinTokenTextMax + 32];
    snprintf(message, sizeof message, recovery, name ? name : "");
    ReportSkinError(message);
  }
  return Fail(kSkinParseFailed);
}

bool OutOfMemory() {
  ReportSkinError(kOutOfMemory);
  return Fail(kSkinParseFailed);
}

// Stack bookkeeping of the equivalent shift-reduce parser. That stack grows
// as soon as it is full, and may not grow to the limit: reaching
// kStackLimit entries is already an overflow.
bool Shift(int entries = 1) {
  g_parse.stackDepth += entries;
  if (g_parse.stackDepth >= kStackLimit) {
    ReportSkinError(kStackOverflow);
    return Fail(kSkinParseStackOverflow);
  }
  return true;
}

void Reduce(int symbols) { g_parse.stackDepth -= symbols - 1; }

// Hands a record array over as a plain heap block.
template <typename T>
T* TakeItems(RecordArray<T>& array, int* count) {
  T* items = array.items;
  *count = array.count;
  array.items = nullptr;
  array.count = 0;
  array.capacity = 0;
  return items;
}

SkinNode** TakeChildren(PtrArray& array, int* count) {
  SkinNode** items = reinterpret_cast<SkinNode**>(array.items);
  *count = array.count;
  array.items = nullptr;
  array.count = 0;
  array.capacity = 0;
  return items;
}

bool AppendIntList(int** list, int* count, int value) {
  int* grown = static_cast<int*>(realloc(*list, (static_cast<size_t>(*count) + 1) * sizeof(int)));
  if (!grown)
    return false;
  grown[(*count)++] = value;
  *list = grown;
  return true;
}

SkinAttribute* AddAttribute(AttributeList& attributes, UINT type, const char* name) {
  char* nameCopy = nullptr;
  if (name && !(nameCopy = CopySkinText(name)))
    return nullptr;
  SkinAttribute* attr = attributes.Add(1);
  if (!attr) {
    free(nameCopy);
    return nullptr;
  }
  attr->type = type;
  attr->name = nameCopy;
  return attr;
}

// position := "[" NUMBER "," NUMBER ("," NUMBER "," NUMBER)? "]"; the
// current token is "[". Stored nameless, as the caller appends it last.
bool ParsePosition(SkinAttribute* position) {
  int numbers[4];
  int count = 0;
  if (!Shift())
    return false;
  NextToken();
  for (;;) {
    if (g_parse.token != kSkinNumber)
      return SyntaxError(kUnknownAttribute, nullptr);
    numbers[count++] = g_parse.scanner.Value().number;
    if (!Shift())
      return false;
    NextToken();
    if (g_parse.token == kSkinListClose && (count == 2 || count == 4))
      break;
    if (g_parse.token != kSkinComma || count == 4)
      return SyntaxError(kUnknownAttribute, nullptr);
    if (!Shift())
      return false;
    NextToken();
  }
  if (!Shift())
    return false;
  Reduce(2 * count + 1);
  NextToken();
  position->type = kSkinAttrList;
  position->name = nullptr;
  position->value = count;
  position->list = static_cast<int*>(malloc(count * sizeof(int)));
  if (!position->list)
    return OutOfMemory();
  memcpy(position->list, numbers, count * sizeof(int));
  return true;
}

// The right side of "=": STRING, NUMBER or list. The current token follows "=".
bool ParseRightSide(SkinAttribute* attr) {
  if (g_parse.token == kSkinString) {
    attr->type = kSkinAttrString;
    char* text = CopySkinText(g_parse.scanner.Value().text);
    if (!text)
      return OutOfMemory();
    attr->value = reinterpret_cast<INT_PTR>(text);
    if (!Shift())
      return false;
    NextToken();
    return true;
  }
  if (g_parse.token == kSkinNumber) {
    attr->type = kSkinAttrInteger;
    attr->value = g_parse.scanner.Value().number;
    if (!Shift())
      return false;
    NextToken();
    return true;
  }
  if (g_parse.token != kSkinListOpen)
    return SyntaxError(kBadRightSide, nullptr);
  attr->type = kSkinAttrList;
  if (!Shift())
    return false;
  int count = 0;
  for (;;) {
    NextToken();
    if (g_parse.token != kSkinNumber)
      return SyntaxError(kBadRightSide, nullptr);
    if (!AppendIntList(&attr->list, &count, g_parse.scanner.Value().number))
      return OutOfMemory();
    attr->value = count;
    if (!Shift(count == 1 ? 1 : 2))
      return false;
    if (count > 1)
      Reduce(3);
    NextToken();
    if (g_parse.token == kSkinListClose)
      break;
    if (g_parse.token != kSkinComma)
      return SyntaxError(kBadRightSide, nullptr);
  }
  if (!Shift())
    return false;
  Reduce(3);
  NextToken();
  return true;
}

// header := [position] attribute*; the current token follows the tag name.
bool ParseHeader(AttributeList& attributes) {
  SkinAttribute position = {};
  bool hasPosition = false;
  if (g_parse.token == kSkinListOpen) {
    hasPosition = true;
    if (!ParsePosition(&position)) {
      free(position.list);
      return false;
    }
  }
  bool ok = Shift();
  while (ok && g_parse.token == kSkinIdent) {
    SkinAttribute* attr = AddAttribute(attributes, kSkinAttrString, g_parse.scanner.Value().text);
    if (!attr) {
      ok = OutOfMemory();
      break;
    }
    ok = Shift();
    NextToken();
    if (ok && g_parse.token == kSkinEquals) {
      ok = Shift();
      NextToken();
      ok = ok && ParseRightSide(attr);
      Reduce(3);
    }
    Reduce(2);
  }
  if (ok && g_parse.token != kSkinEmptyTagClose && g_parse.token != kSkinTagClose)
    ok = SyntaxError(kUnknownAttribute, nullptr);
  if (ok && hasPosition) {
    SkinAttribute* slot = attributes.Add(1);
    if (!slot) {
      ok = OutOfMemory();
    } else {
      *slot = position;
      position.list = nullptr;
      Reduce(2);
    }
  }
  free(position.list);
  return ok;
}

SkinNode* ParseElement(const char* enclosing);

// elements, then "</" IDENT ">"; the current token follows ">".
bool ParseContent(const char* name, PtrArray& children) {
  if (!Shift())
    return false;
  while (g_parse.token == kSkinTagOpen) {
    SkinNode* child = ParseElement(name);
    if (!child)
      return false;
    if (!children.Append(child)) {
      DeleteSkinTree(child);
      return OutOfMemory();
    }
  }
  if (g_parse.token != kSkinEndTagOpen)
    return SyntaxError(kCloseMissing, name);
  if (!Shift())
    return false;
  NextToken();
  if (g_parse.token != kSkinIdent)
    return SyntaxError(kCloseMissing, name);
  if (!Shift())
    return false;
  NextToken();
  if (g_parse.token != kSkinTagClose)
    return SyntaxError(kCloseMissing, name);
  if (!Shift())
    return false;
  NextToken();
  return true;
}

// element; the current token is "<". enclosing names the open element whose
// content is being read (null at the top level), which absorbs an error that
// comes before this element's name.
SkinNode* ParseElement(const char* enclosing) {
  const int depthBefore = g_parse.stackDepth;
  if (!Shift())
    return nullptr;
  NextToken();
  if (g_parse.token != kSkinIdent) {
    SyntaxError(enclosing ? kCloseMissing : nullptr, enclosing);
    return nullptr;
  }
  char name[kSkinTokenTextMax + 1];
  memcpy(name, g_parse.scanner.Value().text, sizeof name);
  if (!Shift())
    return nullptr;
  NextToken();

  AttributeList attributes(&DestroyAttribute);
  PtrArray children(&DestroyNodeTree);
  if (!ParseHeader(attributes))
    return nullptr;
  if (g_parse.token == kSkinEmptyTagClose) {
    if (!Shift())
      return nullptr;
    NextToken();
  } else {
    if (!Shift())
      return nullptr;
    NextToken();
    if (!ParseContent(name, children))
      return nullptr;
  }

  SkinNode* node = new (std::nothrow) SkinNode();
  if (!node || !node->SetName(name)) {
    delete node;
    OutOfMemory();
    return nullptr;
  }
  int count = 0;
  SkinAttribute* attrItems = TakeItems(attributes, &count);
  node->SetAttributes(attrItems, count);
  SkinNode** childItems = TakeChildren(children, &count);
  node->SetChildren(childItems, count);
  g_parse.stackDepth = depthBefore;
  return node;
}

SkinNode* ParseTopLevel() {
  g_parse.stackDepth = 1;
  NextToken();
  PtrArray elements(&DestroyNodeTree);
  if (g_parse.token != kSkinTagOpen && g_parse.token != kSkinEndOfInput) {
    SyntaxError(nullptr, nullptr);
    return nullptr;
  }
  if (!Shift())
    return nullptr;
  while (g_parse.token == kSkinTagOpen) {
    SkinNode* element = ParseElement(nullptr);
    if (!element)
      return nullptr;
    if (!elements.Append(element)) {
      DeleteSkinTree(element);
      OutOfMemory();
      return nullptr;
    }
  }
  if (g_parse.token != kSkinEndOfInput) {
    SyntaxError(nullptr, nullptr);
    return nullptr;
  }
  SkinNode* root = new (std::nothrow) SkinNode();
  if (!root) {
    OutOfMemory();
    return nullptr;
  }
  int count = 0;
  SkinNode** items = TakeChildren(elements, &count);
  root->SetChildren(items, count);
  return root;
}

}  // namespace

void ReportSkinError(const char* message) {
  char line[kErrorTextMax];
  snprintf(line, sizeof line, "Line %d: %s", g_parse.scanner.Line(), message ? message : "");
  // 8-bit text of the skin file; its bytes map one to one onto characters.
  size_t i = 0;
  for (; line[i] && i + 1 < static_cast<size_t>(kErrorTextMax); ++i)
    g_parse.errorText[i] = static_cast<unsigned char>(line[i]);
  g_parse.errorText[i] = 0;
}

const WCHAR* GetSkinErrorText() { return g_parse.errorText; }

int ParseSkin(const char* bytes, size_t length, SkinNode** root) {
  if (root)
    *root = nullptr;
  g_parse.scanner.Reset(bytes, length);
  g_parse.token = kSkinEndOfInput;
  g_parse.stackDepth = 0;
  g_parse.result = kSkinParseOk;
  SkinNode* tree = ParseTopLevel();
  if (!tree)
    return g_parse.result == kSkinParseOk ? kSkinParseFailed : g_parse.result;
  if (!root) {
    DeleteSkinTree(tree);
    return kSkinParseOk;
  }
  *root = tree;
  return kSkinParseOk;
}
