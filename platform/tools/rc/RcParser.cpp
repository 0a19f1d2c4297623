/*
 * Turns a resource script into a list of resources whose data is already in its binary form.
 * ParseFile scans the script into m_tokens once, then ParseStatement and its helpers consume the
 * tokens from left to right through m_at, build the data of a Resource and store it in
 * m_resources. Included headers take another path: they are read line by line for macros, which
 * the expression code expands at the point of use, so a name must be defined before the script
 * uses it. Failure travels up as false, with the first message kept in m_error.
 */
#include "RcParser.h"

#include "resource/ResourceFormat.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace rc {

namespace fmt = platform::resformat;

namespace {

// Menu item flags of a menu template.
constexpr uint16_t kMenuGrayed = 0x0001;
constexpr uint16_t kMenuInactive = 0x0002;
constexpr uint16_t kMenuChecked = 0x0008;
constexpr uint16_t kMenuPopup = 0x0010;
constexpr uint16_t kMenuBarBreak = 0x0020;
constexpr uint16_t kMenuBreak = 0x0040;
constexpr uint16_t kMenuEnd = 0x0080;
constexpr uint16_t kMenuHelp = 0x4000;

// Window and control styles the script forms imply.
constexpr uint32_t kPopup = 0x80000000u;
constexpr uint32_t kChild = 0x40000000u;
constexpr uint32_t kVisible = 0x10000000u;
// Contains the kBorder bit, so a caption implies a border.
constexpr uint32_t kCaption = 0x00C00000u;
constexpr uint32_t kBorder = 0x00800000u;
constexpr uint32_t kSysMenu = 0x00080000u;
constexpr uint32_t kGroup = 0x00020000u;
constexpr uint32_t kTabStop = 0x00010000u;
constexpr uint32_t kSetFont = 0x00000040u;

// Predefined control classes, as atoms in a dialog template.
constexpr uint16_t kButtonClass = 0x80;
constexpr uint16_t kEditClass = 0x81;
constexpr uint16_t kStaticClass = 0x82;
constexpr uint16_t kListBoxClass = 0x83;
constexpr uint16_t kScrollBarClass = 0x84;
constexpr uint16_t kComboBoxClass = 0x85;
// Written where a template may hold a text, to say that a 16-bit ordinal follows instead.
constexpr uint16_t kOrdinalMark = 0xFFFF;

// Bounds the expansion of macros inside macros, so one that names itself gives an error instead of
// endless recursion.
constexpr int kMaxMacroDepth = 32;
constexpr int kMaxMenuDepth = 16;

// One short control statement. hasText tells ParseControl whether a text comes before the id;
// style is added to the child and visible bits, so LTEXT starts from 0x50020000.
struct ControlForm {
  const char* keyword;
  bool hasText;
  uint16_t classAtom;
  uint32_t style;
};

// The short control statements and what they stand for.
const ControlForm kControlForms[] = {
    {"LTEXT", true, kStaticClass, 0x0000 | kGroup},
    {"CTEXT", true, kStaticClass, 0x0001 | kGroup},
    {"RTEXT", true, kStaticClass, 0x0002 | kGroup},
    {"ICON", true, kStaticClass, 0x0003},
    {"PUSHBUTTON", true, kButtonClass, 0x0000 | kTabStop},
    {"DEFPUSHBUTTON", true, kButtonClass, 0x0001 | kTabStop},
    {"CHECKBOX", true, kButtonClass, 0x0002 | kTabStop},
    {"AUTOCHECKBOX", true, kButtonClass, 0x0003 | kTabStop},
    {"RADIOBUTTON", true, kButtonClass, 0x0004},
    {"GROUPBOX", true, kButtonClass, 0x0007},
    {"AUTORADIOBUTTON", true, kButtonClass, 0x0009},
    {"EDITTEXT", false, kEditClass, kBorder | kTabStop},
    {"LISTBOX", false, kListBoxClass, 0x0001 | kBorder},
    {"COMBOBOX", false, kComboBoxClass, kTabStop},
};

struct ClassName {
  const char* name;
  uint16_t atom;
};

// Class names that CONTROL may spell out. A match is stored as its atom, other names as text.
const ClassName kClassNames[] = {
    {"BUTTON", kButtonClass},   {"EDIT", kEditClass},           {"STATIC", kStaticClass},
    {"LISTBOX", kListBoxClass}, {"SCROLLBAR", kScrollBarClass}, {"COMBOBOX", kComboBoxClass},
};

// SkipMemoryOptions accepts these words after a resource type and drops them; they leave no trace
// in the output.
const char* const kMemoryOptions[] = {"DISCARDABLE", "MOVEABLE", "FIXED",     "PURE",
                                      "IMPURE",      "PRELOAD",  "LOADONCALL"};

// Language names a script may use without defining them.
const std::pair<const char*, const char*> kBuiltinMacros[] = {
    {"LANG_NEUTRAL", "0"},    {"LANG_ENGLISH", "0x09"},   {"LANG_GERMAN", "0x07"},
    {"SUBLANG_NEUTRAL", "0"}, {"SUBLANG_DEFAULT", "0x01"},
};

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  PutU16(out, static_cast<uint16_t>(value));
  PutU16(out, static_cast<uint16_t>(value >> 16));
}

// Adds a terminating zero, so an empty text still takes two bytes. String tables and RCDATA store
// their characters without this function because they want no terminator.
void PutText(std::vector<uint8_t>& out, const std::u16string& text) {
  for (char16_t c : text)
    PutU16(out, c);
  PutU16(out, 0);
}

// Aligns relative to the start of the vector: 6 bytes grow to 8, and 8 stay 8. A buffer aligned
// this way keeps its boundaries only if it is later appended at a multiple of 4.
void AlignTo4(std::vector<uint8_t>& out) {
  while (out.size() % 4 != 0)
    out.push_back(0);
}

// Folds ASCII letters only and does not depend on the locale, which is enough for keywords.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Uses the resource format's own folding, so names written here follow the same rule as the format
// header.
std::u16string UpperWide(const std::u16string& text) {
  std::u16string result;
  for (char16_t c : text)
    result += fmt::FoldNameChar(c);
  return result;
}

// Copies one byte to one UTF-16 unit without decoding, so the input has to be ASCII.
std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// "res/app.rc" gives "res", and a bare "app.rc" gives ".", so a caller can add "/" and a name to
// the result.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  std::ostringstream content;
  // Only a failed open counts as an error. An empty file inserts nothing and sets the failure
  // state of content, which is not tested, so the caller gets an empty string and true.
  content << file.rdbuf();
  *bytes = content.str();
  return true;
}

// Removes the carriage return too, since getline leaves it on lines that end in CR LF.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A header line's value without its comments.
std::string StripComments(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0)
      break;
    if (text.compare(i, 2, "/*") == 0) {
      size_t end = text.find("*/", i + 2);
      if (end == std::string::npos)
        break;
      i = end + 1;
      result += ' ';
      continue;
    }
    result += text[i];
  }
  return Trim(result);
}

}  // namespace

// The built-in names go in first as ordinary macros, so a #define in a script or header can
// replace them.
RcParser::RcParser(std::vector<std::string> includeFolders)
    : m_includeFolders(std::move(includeFolders)) {
  for (const auto& macro : kBuiltinMacros)
    m_macros[macro.first] = macro.second;
}

// Keeps the first message only. Callers on the way up may fail again with a vaguer text, and that
// must not hide the real cause. The constant false lets a parser write "return Fail(...)".
bool RcParser::Fail(const std::string& message) {
  if (m_error.empty())
    m_error = message;
  return false;
}

bool RcParser::FailAt(const Token& token, const std::string& message) {
  return Fail(m_path + ":" + std::to_string(token.line) + ": " + message);
}

// ---------------------------------------------------------------- headers

bool RcParser::ResolveInclude(const std::string& name, bool quoted, std::string* path) const {
  std::vector<std::string> folders;
  if (quoted)
    folders.push_back(m_folder);
  // The folder of the including file comes first for a quoted name, then the -I folders in
  // command-line order. The first candidate that opens wins.
  folders.insert(folders.end(), m_includeFolders.begin(), m_includeFolders.end());
  for (const std::string& folder : folders) {
    std::string candidate = name.front() == '/' ? name : folder + "/" + name;
    if (std::ifstream(candidate).good()) {
      *path = candidate;
      return true;
    }
  }
  return false;
}

void RcParser::DefineFromLine(const std::string& line) {
  // line is what follows "define".
  std::string rest = Trim(line);
  size_t nameEnd = 0;
  while (nameEnd < rest.size() && (isalnum(static_cast<unsigned char>(rest[nameEnd])) ||
                                   rest[nameEnd] == '_'))
    ++nameEnd;
  // Only a bracket that touches the name marks a function-like macro: "F(x)" is dropped, while "A
  // (1)" is kept with the value "(1)".
  if (nameEnd == 0 || (nameEnd < rest.size() && rest[nameEnd] == '('))
    return;  // function-like macros mean nothing to resources
  // The value is stored as text and evaluated at each use, so it may refer to macros defined later
  // in the header. A second #define of the same name replaces the first.
  m_macros[rest.substr(0, nameEnd)] = StripComments(rest.substr(nameEnd));
}

// Reads a header for its #define lines, following its own includes.
bool RcParser::ReadHeader(const std::string& path) {
  // Each path is read once. The entry is made before the file is read, so headers that include
  // each other come to an end.
  if (!m_readHeaders.insert(path).second)
    return true;
  std::string text;
  if (!ReadWholeFile(path, &text))
    return Fail(path + ": cannot read");
  std::istringstream lines(text);
  std::string line;
  // While a header is read, m_folder is that header's folder, so its quoted includes are looked up
  // beside it. Restoring it afterwards matters beyond includes: ReadDataFile finds the script's
  // bitmaps and icons through the same field.
  std::string savedFolder = m_folder;
  m_folder = FolderOf(path);
  while (std::getline(lines, line)) {
    // Joins a line that ends in a backslash with the next one, putting a space in place of the
    // backslash. If the file ends there, the break is needed, as the line would keep its backslash
    // and the loop would not stop.
    while (!line.empty() && line.back() == '\\') {
      std::string next;
      if (!std::getline(lines, next))
        break;
      line.pop_back();
      line += " " + next;
    }
    std::string directive = Trim(line);
    // Nothing but define and include is acted on. Conditionals are passed over without being
    // evaluated, so a #define counts whichever branch it stands in, and the last one read wins.
    if (directive.empty() || directive[0] != kDirective)
      continue;
    directive = Trim(directive.substr(1));
    if (directive.compare(0, 6, "define") == 0) {
      DefineFromLine(directive.substr(6));
    } else if (directive.compare(0, 7, "include") == 0) {
      std::string target = Trim(directive.substr(7));
      if (target.size() < 3)
        continue;
      bool quoted = target[0] == '"';
      std::string name = target.substr(1, target.find(quoted ? '"' : '>', 1) - 1);
      std::string found;
      if (ResolveInclude(name, quoted, &found) && !ReadHeader(found))
        return false;
      // Headers that the host's compiler finds on its own (<cstdint>) are skipped.
    }
  }
  m_folder = savedFolder;
  return true;
}

// Directives in the script itself are held to a stricter rule than those in headers: an include
// that cannot be found, or a directive other than include and define, is an error here.
bool RcParser::HandleDirective(const Token& token) {
  std::string directive = Trim(token.text.substr(1));
  if (directive.compare(0, 7, "include") == 0) {
    std::string target = Trim(directive.substr(7));
    if (target.size() < 3 || (target[0] != '"' && target[0] != '<'))
      return FailAt(token, "bad #include");
    bool quoted = target[0] == '"';
    size_t end = target.find(quoted ? '"' : '>', 1);
    if (end == std::string::npos)
      return FailAt(token, "bad #include");
    std::string found;
    if (!ResolveInclude(target.substr(1, end - 1), quoted, &found))
      return FailAt(token, "cannot find " + target.substr(1, end - 1));
    return ReadHeader(found);
  }
  if (directive.compare(0, 6, "define") == 0) {
    DefineFromLine(directive.substr(6));
    return true;
  }
  return FailAt(token, "unsupported directive: " + token.text);
}

// ---------------------------------------------------------------- tokens

const Token& RcParser::Peek(size_t ahead) const {
  size_t at = m_at + ahead;
  return at < m_tokens.size() ? m_tokens[at] : m_tokens.back();
}

// Does not move past the last token, so at the end of the script it returns that token again and
// again; loops that wait for END must therefore test for TokenKind::End or reject it. The returned
// reference stays valid because nothing here changes m_tokens once ParseFile has scanned the
// script.
const Token& RcParser::Take() {
  const Token& token = Peek();
  if (m_at < m_tokens.size() - 1)
    ++m_at;
  return token;
}

bool RcParser::IsPunct(const Token& token, char c) const {
  return token.kind == TokenKind::Punct && token.text[0] == c;
}

// Ignores the case of the script's word but not of the argument, so word must be passed in
// capitals.
bool RcParser::IsWord(const Token& token, const char* word) const {
  return token.kind == TokenKind::Identifier && Upper(token.text) == word;
}

bool RcParser::Expect(char c) {
  if (!IsPunct(Peek(), c))
    return FailAt(Peek(), std::string("'") + c + "' expected");
  Take();
  return true;
}

bool RcParser::ExpectComma() { return Expect(','); }

// The result is true with or without a comma, so it tells the caller nothing.
bool RcParser::TakeOptionalComma() {
  if (IsPunct(Peek(), ','))
    Take();
  return true;
}

// BEGIN and "{" are interchangeable, as are END and "}" in AtBlockEnd; the two styles are not
// checked against each other.
bool RcParser::TakeBlockStart() {
  if (IsWord(Peek(), "BEGIN") || IsPunct(Peek(), '{')) {
    Take();
    return true;
  }
  return FailAt(Peek(), "BEGIN expected");
}

bool RcParser::AtBlockEnd() const { return IsWord(Peek(), "END") || IsPunct(Peek(), '}'); }

void RcParser::SkipMemoryOptions() {
  // Starts over after a pass that took a word, because the options may come in any order. It ends
  // with the first full pass that finds none.
  for (bool skipped = true; skipped;) {
    skipped = false;
    for (const char* option : kMemoryOptions) {
      if (IsWord(Peek(), option)) {
        Take();
        skipped = true;
      }
    }
  }
}

// ---------------------------------------------------------------- expressions

bool RcParser::EvaluateMacro(const Token& name, uint32_t* value, int depth) {
  if (depth > kMaxMacroDepth)
    return FailAt(name, name.text + " expands too deeply");
  std::vector<Token> tokens;
  std::string error;
  // The caller has checked IsMacro; operator[] would otherwise add an empty macro under this name.
  const std::string& text = m_macros[name.text];
  if (!Scan(text, &tokens, &error) || tokens.size() < 2)
    return FailAt(name, name.text + " is not a number");
  // These tokens were numbered within the macro's own text. Giving them the line of the use makes
  // an error point into the script.
  for (Token& token : tokens)
    token.line = name.line;
  size_t at = 0;
  StyleBits bits;
  if (!EvaluateTokens(tokens, &at, &bits, depth + 1))
    return false;
  // The whole value must be used up. With "1 2" the evaluation stops after 1, and the leftover 2
  // makes the macro an error instead of a silent 1.
  if (tokens[at].kind != TokenKind::End)
    return FailAt(name, name.text + " is not a number");
  *value = bits.Apply(0);
  return true;
}

// Reads one value and leaves *at on the token after it. Signs bind tighter than the operators in
// EvaluateTokens: "~1 & 3" is 0xFFFFFFFE & 3 = 2. Arithmetic is unsigned 32-bit, so -1 is
// 0xFFFFFFFF.
bool RcParser::EvaluateOperand(const std::vector<Token>& tokens, size_t* at, uint32_t* value,
                               int depth) {
  const Token& token = tokens[*at];
  if (token.kind == TokenKind::Number) {
    ++*at;
    *value = token.number;
    return true;
  }
  if (token.kind == TokenKind::Identifier) {
    ++*at;
    if (!IsMacro(token.text))
      return FailAt(token, "undefined name " + token.text);
    return EvaluateMacro(token, value, depth);
  }
  if (token.kind == TokenKind::Punct) {
    char c = token.text[0];
    if (c == '~' || c == '-') {
      ++*at;
      uint32_t operand = 0;
      if (!EvaluateOperand(tokens, at, &operand, depth))
        return false;
      *value = c == '~' ? ~operand : 0u - operand;
      return true;
    }
    if (c == '(') {
      ++*at;
      // "(DWORD)x": a cast in a header's value is skipped.
      const Token& inner = tokens[*at];
      // A bracketed name counts as a cast only if it is not a macro. With FLAG defined, "(FLAG)"
      // falls through to the bracket case below and gives its value.
      if (inner.kind == TokenKind::Identifier && !IsMacro(inner.text) &&
          tokens[*at + 1].kind == TokenKind::Punct && tokens[*at + 1].text[0] == ')') {
        *at += 2;
        return EvaluateOperand(tokens, at, value, depth);
      }
      StyleBits bits;
      if (!EvaluateTokens(tokens, at, &bits, depth))
        return false;
      if (!(tokens[*at].kind == TokenKind::Punct && tokens[*at].text[0] == ')'))
        return FailAt(tokens[*at], "')' expected");
      ++*at;
      *value = bits.Apply(0);
      return true;
    }
  }
  return FailAt(token, "number expected");
}

// or-list of sums: a | b | NOT c, each term a + b - c & d.
bool RcParser::EvaluateTokens(const std::vector<Token>& tokens, size_t* at, StyleBits* bits,
                              int depth) {
  for (;;) {
    bool negate = false;
    if (tokens[*at].kind == TokenKind::Identifier && Upper(tokens[*at].text) == "NOT") {
      negate = true;
      ++*at;
    }
    uint32_t term = 0;
    if (!EvaluateOperand(tokens, at, &term, depth))
      return false;
    // The three operators have equal rank and apply from left to right: "4 & 6 + 1" is (4 & 6) + 1
    // = 5.
    while (tokens[*at].kind == TokenKind::Punct &&
           std::strchr("+-&", tokens[*at].text[0])) {
      char op = tokens[(*at)++].text[0];
      uint32_t operand = 0;
      if (!EvaluateOperand(tokens, at, &operand, depth))
        return false;
      term = op == '+' ? term + operand : op == '-' ? term - operand : term & operand;
    }
    // Each bit ends up in at most one of the two masks, so its last mention decides: "1 | NOT 1"
    // leaves set at 0 and clear at 1.
    if (negate) {
      bits->clear |= term;
      bits->set &= ~term;
    } else {
      bits->set |= term;
      bits->clear &= ~term;
    }
    // Without a "|" the expression is over. The token that ended it, such as a comma or the next
    // keyword, is left for the caller to check.
    if (!(tokens[*at].kind == TokenKind::Punct && tokens[*at].text[0] == '|'))
      return true;
    ++*at;
  }
}

// Returns the two masks and not a number, so that a NOT in the script can take away a default
// style the caller adds later.
bool RcParser::EvaluateStyle(StyleBits* bits) {
  return EvaluateTokens(m_tokens, &m_at, bits, 0);
}

bool RcParser::Evaluate(uint32_t* value) {
  StyleBits bits;
  if (!EvaluateTokens(m_tokens, &m_at, &bits, 0))
    return false;
  *value = bits.Apply(0);
  return true;
}

// ---------------------------------------------------------------- statements

bool RcParser::ParseFile(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, &text))
    return Fail(path + ": cannot read");
  m_path = path;
  m_folder = FolderOf(path);
  std::string error;
  // Only the token state starts afresh. Macros, resources and string ids gathered by an earlier
  // call stay in the parser.
  m_tokens.clear();
  m_at = 0;
  if (!Scan(text, &m_tokens, &error))
    return Fail(path + ":" + error.substr(5));
  while (Peek().kind != TokenKind::End) {
    if (!ParseStatement())
      return false;
  }
  return true;
}

// A name that is a macro is a number, any other identifier is a text: "IDD_MAIN" gives 101 if it
// is defined as 101, else the name IDD_MAIN. A misspelt or undefined id therefore gives no error
// here. Quoted names are texts even if a macro has the same name.
bool RcParser::ParseKey(ResourceKey* key) {
  const Token& token = Peek();
  if (token.kind == TokenKind::String) {
    Take();
    if (token.wide.empty())
      return FailAt(token, "empty resource name");
    key->named = true;
    key->name = UpperWide(token.wide);
    return true;
  }
  if (token.kind == TokenKind::Identifier && !IsMacro(token.text)) {
    Take();
    key->named = true;
    key->name = UpperWide(Widen(token.text));
    return true;
  }
  if (!Evaluate(&key->id))
    return false;
  if (key->id > fmt::kMaxNumericId)
    return FailAt(token, "id above 65535");
  return true;
}

bool RcParser::ParseStatement() {
  const Token& first = Peek();
  if (first.kind == TokenKind::Directive) {
    Take();
    return HandleDirective(first);
  }
  // These two statements have no resource name in front, so they must be recognised before
  // ParseKey would take the keyword as a name.
  if (IsWord(first, "LANGUAGE"))
    return ParseLanguage();
  if (IsWord(first, "STRINGTABLE"))
    return ParseStringTable();
  Resource resource;
  resource.line = first.line;
  if (!ParseKey(&resource.name))
    return false;
  const Token& type = Take();
  // kind stays empty for a type that is no identifier, so a number or a string matches none of the
  // keywords below.
  std::string kind = type.kind == TokenKind::Identifier ? Upper(type.text) : "";
  SkipMemoryOptions();
  if (kind == "MENU")
    return ParseMenu(resource);
  if (kind == "DIALOG")
    return ParseDialog(resource);
  if (kind == "RCDATA")
    return ParseRcData(resource);
  if (kind == "BITMAP" || kind == "ICON")
    return ParseFileResource(resource, kind);
  // Other types are given by number or by a name that is not a macro, and their data comes from a
  // file. The empty kind makes ParseFileResource keep the file's bytes unchanged.
  if (type.kind == TokenKind::Number) {
    resource.type.id = type.number;
  } else if (type.kind == TokenKind::Identifier && !IsMacro(type.text)) {
    resource.type.named = true;
    resource.type.name = UpperWide(Widen(type.text));
  } else {
    return FailAt(type, "resource type expected");
  }
  return ParseFileResource(resource, "");
}

bool RcParser::ParseLanguage() {
  Take();
  uint32_t primary = 0;
  uint32_t sub = 0;
  if (!Evaluate(&primary) || !ExpectComma() || !Evaluate(&sub))
    return false;
  // The low 10 bits hold the primary language and the bits above them the sublanguage:
  // LANG_ENGLISH with SUBLANG_DEFAULT is (1 << 10) | 9 = 0x0409. There is one value for the whole
  // script, so a later LANGUAGE replaces an earlier one.
  m_language = static_cast<uint16_t>((sub << 10) | (primary & 0x3FF));
  return true;
}

bool RcParser::ParseStringTable() {
  Take();
  SkipMemoryOptions();
  if (!TakeBlockStart())
    return false;
  while (!AtBlockEnd()) {
    const Token& start = Peek();
    if (start.kind == TokenKind::End)
      return FailAt(start, "END expected");
    uint32_t id = 0;
    if (!Evaluate(&id))
      return false;
    if (id > fmt::kMaxNumericId)
      return FailAt(start, "string id above 65535");
    TakeOptionalComma();
    if (Peek().kind != TokenKind::String)
      return FailAt(Peek(), "string expected");
    std::u16string text;
    // Adjacent literals join into one string: "ab" "cd" is stored as abcd.
    while (Peek().kind == TokenKind::String)
      text += Take().wide;
    // Ids must be unique across all string tables of the script, not just within one. The map
    // replaces the search in AddResource, which these resources bypass.
    auto earlier = m_stringLines.find(id);
    if (earlier != m_stringLines.end())
      return FailAt(start, "string " + std::to_string(id) + " already defined on line " +
                               std::to_string(earlier->second));
    m_stringLines[id] = start.line;
    // Each string becomes a resource of its own, named by its id. Its length follows from the size
    // of the data, as no terminator is stored.
    Resource resource;
    resource.type.id = fmt::kTypeString;
    resource.name.id = id;
    resource.line = start.line;
    for (char16_t c : text)
      PutU16(resource.data, c);
    m_resources.push_back(std::move(resource));
  }
  Take();
  return true;
}

// Menu template: a header (version 0, offset 0), then the items; a popup
// item has no id and is followed by its own items; the last item of each
// level carries kMenuEnd.
bool RcParser::ParseMenu(Resource& resource) {
  resource.type.id = fmt::kTypeMenu;
  PutU16(resource.data, 0);
  PutU16(resource.data, 0);
  if (!ParseMenuItems(resource.data, 0))
    return false;
  return AddResource(std::move(resource));
}

bool RcParser::ParseMenuItems(std::vector<uint8_t>& data, int depth) {
  if (depth > kMaxMenuDepth)
    return FailAt(Peek(), "menus nested too deeply");
  if (!TakeBlockStart())
    return false;
  // Offset of the flags of the newest item on this level. An offset is kept because data may move
  // in memory as it grows.
  size_t lastFlags = 0;
  bool any = false;
  while (!AtBlockEnd()) {
    // A missing END needs no test of its own: the end token is neither MENUITEM nor POPUP and
    // fails just below.
    const Token& keyword = Take();
    bool popup = IsWord(keyword, "POPUP");
    if (!popup && !IsWord(keyword, "MENUITEM"))
      return FailAt(keyword, "MENUITEM or POPUP expected");
    lastFlags = data.size();
    any = true;
    if (!popup && IsWord(Peek(), "SEPARATOR")) {
      Take();
      // Three zero words: no flags, id 0 and an empty text. If the separator is the last item, its
      // flags still receive kMenuEnd below.
      PutU16(data, 0);
      PutU16(data, 0);
      PutU16(data, 0);
      continue;
    }
    if (Peek().kind != TokenKind::String)
      return FailAt(Peek(), "menu text expected");
    std::u16string text = Take().wide;
    uint32_t id = 0;
    if (!popup) {
      if (!ExpectComma() || !Evaluate(&id))
        return false;
      if (id > 0xFFFF)
        return FailAt(keyword, "menu id above 65535");
    }
    uint16_t flags = popup ? kMenuPopup : 0;
    while (IsPunct(Peek(), ',')) {
      Take();
      const Token& option = Take();
      std::string word = option.kind == TokenKind::Identifier ? Upper(option.text) : "";
      if (word == "CHECKED") flags |= kMenuChecked;
      else if (word == "GRAYED") flags |= kMenuGrayed;
      else if (word == "INACTIVE") flags |= kMenuInactive;
      else if (word == "MENUBARBREAK") flags |= kMenuBarBreak;
      else if (word == "MENUBREAK") flags |= kMenuBreak;
      else if (word == "HELP") flags |= kMenuHelp;
      else return FailAt(option, "unknown menu option");
    }
    PutU16(data, flags);
    if (!popup)
      PutU16(data, static_cast<uint16_t>(id));
    PutText(data, text);
    // The nested call has its own lastFlags, so it marks the end of its own level and leaves this
    // popup's flags alone.
    if (popup && !ParseMenuItems(data, depth + 1))
      return false;
  }
  Take();
  if (!any)
    return FailAt(Peek(), "empty menu");
  // Only now is it known which item was last. The flag fits in the low byte, which PutU16 wrote
  // first, so one byte is enough: a popup that ends its level goes from 0x10 to 0x90.
  data[lastFlags] |= kMenuEnd;
  return true;
}

// Dialog template: style, extended style, item count, x, y, cx, cy, then
// menu, class and title (0 = none, 0xFFFF + ordinal, or a text), the font
// when the style has DS_SETFONT, then each item on a 4-byte boundary.
bool RcParser::ParseDialog(Resource& resource) {
  resource.type.id = fmt::kTypeDialog;
  uint32_t box[4] = {};
  for (int i = 0; i < 4; ++i) {
    if ((i > 0 && !ExpectComma()) || !Evaluate(&box[i]))
      return false;
  }
  StyleBits style;
  bool styleGiven = false;
  uint32_t exStyle = 0;
  std::u16string caption;
  bool captionGiven = false;
  uint32_t fontSize = 0;
  std::u16string fontFace;
  ResourceKey menu;
  bool menuGiven = false;
  std::u16string className;
  // The options may come in any order. A repeated one replaces the earlier value, except STYLE,
  // whose bits add up in the same masks.
  for (;;) {
    const Token& option = Peek();
    if (IsWord(option, "STYLE")) {
      Take();
      styleGiven = true;
      if (!EvaluateStyle(&style))
        return false;
    } else if (IsWord(option, "EXSTYLE")) {
      Take();
      if (!Evaluate(&exStyle))
        return false;
    } else if (IsWord(option, "CAPTION")) {
      Take();
      if (Peek().kind != TokenKind::String)
        return FailAt(Peek(), "caption text expected");
      caption = Take().wide;
      captionGiven = true;
    } else if (IsWord(option, "FONT")) {
      Take();
      if (!Evaluate(&fontSize) || !ExpectComma())
        return false;
      if (Peek().kind != TokenKind::String)
        return FailAt(Peek(), "font face expected");
      fontFace = Take().wide;
    } else if (IsWord(option, "MENU")) {
      Take();
      menuGiven = true;
      if (!ParseKey(&menu))
        return false;
    } else if (IsWord(option, "CLASS")) {
      Take();
      if (Peek().kind != TokenKind::String)
        return FailAt(Peek(), "class name expected");
      className = Take().wide;
    } else {
      break;
    }
  }
  // The defaults apply only without a STYLE line: 0x80880000, or 0x80C80000 with a caption. Once
  // STYLE is given, CAPTION sets the text but adds no style bits.
  uint32_t defaults = styleGiven ? 0 : (kPopup | kBorder | kSysMenu | (captionGiven ? kCaption : 0));
  uint32_t finalStyle = style.Apply(defaults) | (fontFace.empty() ? 0 : kSetFont);

  // The controls go to a buffer of their own because their count stands in the header, ahead of
  // them, and is known only after END.
  std::vector<uint8_t> controls;
  uint16_t count = 0;
  if (!ParseDialogControls(controls, &count))
    return false;
  std::vector<uint8_t>& data = resource.data;
  PutU32(data, finalStyle);
  PutU32(data, exStyle);
  PutU16(data, count);
  // Cutting to 16 bits keeps small negative positions: -5 is evaluated as 0xFFFFFFFB and stored as
  // 0xFFFB, which is -5 again in 16 bits.
  for (uint32_t value : box)
    PutU16(data, static_cast<uint16_t>(value));
  if (!menuGiven) {
    PutU16(data, 0);
  } else if (menu.named) {
    PutText(data, menu.name);
  } else {
    PutU16(data, kOrdinalMark);
    PutU16(data, static_cast<uint16_t>(menu.id));
  }
  PutText(data, className);
  PutText(data, caption);
  // Tests the style and not fontFace, because the style bit announces these fields. A STYLE that
  // sets the bit without a FONT line gets size 0 and an empty face, and the layout still holds.
  if (finalStyle & kSetFont) {
    PutU16(data, static_cast<uint16_t>(fontSize));
    PutText(data, fontFace);
  }
  // The items were aligned relative to the start of their own buffer, so that buffer has to begin
  // on a 4-byte boundary here.
  AlignTo4(data);
  data.insert(data.end(), controls.begin(), controls.end());
  return AddResource(std::move(resource));
}

bool RcParser::ParseDialogControls(std::vector<uint8_t>& controls, uint16_t* count) {
  if (!TakeBlockStart())
    return false;
  while (!AtBlockEnd()) {
    if (Peek().kind == TokenKind::End)
      return FailAt(Peek(), "END expected");
    // The count field has 16 bits; one more control would wrap it to 0.
    if (*count == 0xFFFF)
      return FailAt(Peek(), "too many controls");
    if (!ParseControl(controls))
      return false;
    ++*count;
  }
  Take();
  return true;
}

// Handles the short forms and the generic CONTROL, which order their fields differently, and
// writes both in one layout. All fields are read first, so nothing is written for a statement that
// fails.
bool RcParser::ParseControl(std::vector<uint8_t>& controls) {
  const Token& keyword = Take();
  std::string word = keyword.kind == TokenKind::Identifier ? Upper(keyword.text) : "";
  const ControlForm* form = nullptr;
  for (const ControlForm& candidate : kControlForms) {
    if (word == candidate.keyword)
      form = &candidate;
  }
  bool generic = word == "CONTROL";
  if (!form && !generic)
    return FailAt(keyword, "control statement expected");

  // Text: a string, or an ordinal (an icon's resource id).
  std::u16string text;
  uint32_t textOrdinal = 0;
  bool textIsOrdinal = false;
  if (generic || form->hasText) {
    if (Peek().kind == TokenKind::String) {
      text = Take().wide;
    } else {
      textIsOrdinal = true;
      if (!Evaluate(&textOrdinal))
        return false;
    }
    if (!ExpectComma())
      return false;
  }
  uint32_t id = 0;
  if (!Evaluate(&id))
    return false;

  uint16_t classAtom = generic ? 0 : form->classAtom;
  std::u16string className;
  StyleBits style;
  uint32_t defaults = kChild | kVisible | (generic ? 0 : form->style);
  // Slots 0 to 3 are x, y, width and height, and slot 5 is the extended style. Slot 4 stays
  // unused, because the style goes into its own masks.
  uint32_t numbers[6] = {};
  int given = 0;
  if (generic) {
    if (!ExpectComma())
      return false;
    const Token& classToken = Take();
    if (classToken.kind == TokenKind::String) {
      className = classToken.wide;
    } else if (classToken.kind == TokenKind::Identifier) {
      className = Widen(classToken.text);
    } else {
      return FailAt(classToken, "control class expected");
    }
    // The comparison ignores case, so "Button" finds atom 0x80. A class not in the table leaves
    // classAtom at 0 and is written as text with the script's spelling.
    for (const ClassName& known : kClassNames) {
      if (UpperWide(className) == Widen(known.name))
        classAtom = known.atom;
    }
    // CONTROL has its style before the position, while the short forms have it after the height.
    if (!ExpectComma() || !EvaluateStyle(&style))
      return false;
    for (; given < 4; ++given) {
      if (!ExpectComma() || !Evaluate(&numbers[given]))
        return false;
    }
    if (IsPunct(Peek(), ',')) {
      Take();
      if (!Evaluate(&numbers[5]))
        return false;
    }
  } else {
    // Everything after the id is read as far as commas go; the check below decides whether that
    // was enough. The fifth value is a style and may use NOT against the form's defaults.
    for (; given < 6 && IsPunct(Peek(), ','); ++given) {
      Take();
      if (given == 4) {
        if (!EvaluateStyle(&style))
          return false;
      } else if (!Evaluate(&numbers[given])) {
        return false;
      }
    }
    // An icon may stop after x and y; width and height are then stored as 0. Three values are
    // refused for it as for the others.
    bool iconPosition = word == "ICON" && given == 2;
    if (given < 4 && !iconPosition)
      return FailAt(keyword, "x, y, width and height expected");
  }
  if (id > 0xFFFF)
    return FailAt(keyword, "control id above 65535");

  // Padding goes in front of an item and not behind it, so the last control of a dialog ends
  // without any.
  AlignTo4(controls);
  PutU32(controls, style.Apply(defaults));
  PutU32(controls, numbers[5]);
  for (int i = 0; i < 4; ++i)
    PutU16(controls, static_cast<uint16_t>(numbers[i]));
  PutU16(controls, static_cast<uint16_t>(id));
  if (classAtom) {
    PutU16(controls, kOrdinalMark);
    PutU16(controls, classAtom);
  } else {
    PutText(controls, className);
  }
  if (textIsOrdinal) {
    PutU16(controls, kOrdinalMark);
    PutU16(controls, static_cast<uint16_t>(textOrdinal));
  } else {
    PutText(controls, text);
  }
  PutU16(controls, 0);  // no creation data
  return true;
}

// RCDATA: a file, or a block of numbers (16-bit; 32-bit with an L suffix)
// and strings ("..." as UTF-8 bytes, L"..." as UTF-16), with no terminators
// added.
bool RcParser::ParseRcData(Resource& resource) {
  resource.type.id = fmt::kTypeRcData;
  // A string directly after RCDATA is a file name; strings that are data have to stand inside a
  // block.
  if (Peek().kind == TokenKind::String)
    return ParseFileResource(resource, "RCDATA");
  if (!TakeBlockStart())
    return false;
  while (!AtBlockEnd()) {
    const Token& item = Peek();
    if (item.kind == TokenKind::End)
      return FailAt(item, "END expected");
    if (item.kind == TokenKind::String) {
      Take();
      if (item.wideLiteral) {
        for (char16_t c : item.wide)
          PutU16(resource.data, c);
      } else {
        for (char16_t c : item.wide) {
          if (c > 0x7F)
            return FailAt(item, "non-ASCII text in a narrow string; use L\"...\"");
          resource.data.push_back(static_cast<uint8_t>(c));
        }
      }
    } else {
      // The first token of the item alone decides the width: 1 gives two bytes and 1L gives four.
      // A macro or a leading sign makes the item 16-bit even if its value has the suffix.
      bool wide32 = item.kind == TokenKind::Number && item.longNumber;
      uint32_t value = 0;
      if (!Evaluate(&value))
        return false;
      if (wide32)
        PutU32(resource.data, value);
      else
        PutU16(resource.data, static_cast<uint16_t>(value));
    }
    TakeOptionalComma();
  }
  Take();
  return AddResource(std::move(resource));
}

bool RcParser::ReadDataFile(const std::string& name, std::vector<uint8_t>* data) {
  // Relative names are looked up in the script's folder only; the -I folders serve #include.
  std::string path = name.front() == '/' ? name : m_folder + "/" + name;
  std::string bytes;
  if (!ReadWholeFile(path, &bytes))
    return Fail(m_path + ": cannot read " + path);
  data->assign(bytes.begin(), bytes.end());
  return true;
}

// BITMAP keeps a .bmp file without its 14-byte file header; ICON keeps the
// whole .ico file as a group icon; any other type keeps the file as it is.
bool RcParser::ParseFileResource(Resource& resource, const std::string& kind) {
  const Token& file = Take();
  if (file.kind != TokenKind::String)
    return FailAt(file, "file name expected");
  std::string name(file.wide.begin(), file.wide.end());
  if (!ReadDataFile(name, &resource.data))
    return false;
  std::vector<uint8_t>& data = resource.data;
  if (kind == "BITMAP") {
    // The file must hold its 14-byte header and at least 40 bytes of bitmap header before the
    // first part is cut off.
    if (data.size() < 14 + 40 || data[0] != 'B' || data[1] != 'M')
      return FailAt(file, name + " is not a bitmap file");
    data.erase(data.begin(), data.begin() + 14);
    resource.type.id = fmt::kTypeBitmap;
  } else if (kind == "ICON") {
    // The image count stands low byte first in bytes 4 and 5. It is read only if the file is that
    // long; otherwise 0 is used.
    uint16_t count = data.size() >= 6 ? static_cast<uint16_t>(data[4] | (data[5] << 8)) : 0;
    // The size test must come first, as it guards the byte reads after it. The directory takes 6
    // bytes plus 16 per image, so a file with two images needs at least 38.
    if (data.size() < 6 || data[0] || data[1] || data[2] != 1 || data[3] || count == 0 ||
        data.size() < 6 + 16u * count)
      return FailAt(file, name + " is not an icon file");
    resource.type.id = fmt::kTypeGroupIcon;
  }
  // For a kind other than BITMAP and ICON, resource.type is what the caller has set before the
  // call.
  return AddResource(std::move(resource));
}

// Two resources clash only if both type and name are equal, so a menu and a dialog may share id
// 101. The search runs through all earlier resources, and the error is reported on the line where
// the later one starts.
bool RcParser::AddResource(Resource resource) {
  for (const Resource& earlier : m_resources) {
    bool sameType = earlier.type.named == resource.type.named &&
                    earlier.type.id == resource.type.id && earlier.type.name == resource.type.name;
    bool sameName = earlier.name.named == resource.name.named &&
                    earlier.name.id == resource.name.id && earlier.name.name == resource.name.name;
    if (sameType && sameName)
      return Fail(m_path + ":" + std::to_string(resource.line) +
                  ": resource already defined on line " + std::to_string(earlier.line));
  }
  m_resources.push_back(std::move(resource));
  return true;
}

}  // namespace rc
