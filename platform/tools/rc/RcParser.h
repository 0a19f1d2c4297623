// Tokens of a resource script to resources. Understands the statements the
// program's resources use: LANGUAGE, STRINGTABLE, MENU, DIALOG, BITMAP, ICON,
// RCDATA and any other type naming a file (WAVE). #include'd headers are read
// for their #define lines only; everything else in them is skipped, so the
// ids have one source of truth shared with the C++ code.
#pragma once

#include "Scanner.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rc {

// The type or name of a resource: a numeric id or an upper-case name.
struct ResourceKey {
  bool named = false;
  uint32_t id = 0;
  std::u16string name;
};

struct Resource {
  ResourceKey type;
  ResourceKey name;
  std::vector<uint8_t> data;
  int line = 0;
};

class RcParser {
 public:
  explicit RcParser(std::vector<std::string> includeFolders);

  // Parses a script file; false with Error() on the first error.
  bool ParseFile(const std::string& path);

  const std::vector<Resource>& Resources() const { return m_resources; }
  uint16_t Language() const { return m_language; }
  const std::string& Error() const { return m_error; }

 private:
  // Bits an expression sets, and bits it clears with NOT (only style
  // expressions clear bits).
  struct StyleBits {
    uint32_t set = 0;
    uint32_t clear = 0;
    uint32_t Apply(uint32_t defaults) const { return (defaults | set) & ~clear; }
  };

  bool Fail(const std::string& message);
  bool FailAt(const Token& token, const std::string& message);

  // Headers and directives.
  bool HandleDirective(const Token& token);
  bool ReadHeader(const std::string& path);
  bool ResolveInclude(const std::string& name, bool quoted, std::string* path) const;
  void DefineFromLine(const std::string& line);

  // Token access.
  const Token& Peek(size_t ahead = 0) const;
  const Token& Take();
  bool IsPunct(const Token& token, char c) const;
  bool IsWord(const Token& token, const char* word) const;
  bool Expect(char c);
  bool ExpectComma();
  bool TakeOptionalComma();
  bool TakeBlockStart();
  bool AtBlockEnd() const;
  void SkipMemoryOptions();

  // Expressions.
  bool Evaluate(uint32_t* value);
  bool EvaluateStyle(StyleBits* bits);
  bool EvaluateTokens(const std::vector<Token>& tokens, size_t* at, StyleBits* bits, int depth);
  bool EvaluateOperand(const std::vector<Token>& tokens, size_t* at, uint32_t* value, int depth);
  bool EvaluateMacro(const Token& name, uint32_t* value, int depth);
  bool IsMacro(const std::string& name) const { return m_macros.count(name) != 0; }

  // Statements.
  bool ParseStatement();
  bool ParseKey(ResourceKey* key);
  bool ParseLanguage();
  bool ParseStringTable();
  bool ParseMenu(Resource& resource);
  bool ParseMenuItems(std::vector<uint8_t>& data, int depth);
  bool ParseDialog(Resource& resource);
  bool ParseDialogControls(std::vector<uint8_t>& controls, uint16_t* count);
  bool ParseControl(std::vector<uint8_t>& controls);
  bool ParseRcData(Resource& resource);
  bool ParseFileResource(Resource& resource, const std::string& kind);
  bool ReadDataFile(const std::string& name, std::vector<uint8_t>* data);
  bool AddResource(Resource resource);

  std::vector<std::string> m_includeFolders;
  std::map<std::string, std::string> m_macros;
  std::set<std::string> m_readHeaders;
  std::vector<Resource> m_resources;
  std::map<uint32_t, int> m_stringLines;
  std::vector<Token> m_tokens;
  size_t m_at = 0;
  std::string m_path;
  std::string m_folder;
  uint16_t m_language = 0x0409;
  std::string m_error;
};

}  // namespace rc
