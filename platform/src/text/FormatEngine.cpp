/*
 * Formats printf-style text into a wide or narrow buffer. The two entry functions copy the
 * argument list and run a Formatter, which puts plain characters straight into its Output and
 * hands each '%' to Conversion. That reads flags, width, precision and size into a Spec, in this
 * order, and Emit then picks the routine for the type. Arguments are taken in the same order, so a
 * '*' must be read before the value it applies to. Output goes on counting past its capacity, so
 * the result is the full length; no terminator is written or counted.
 */
#include "text/FormatEngine.h"

#include "text/CodePage1252.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Widths and precisions beyond this are format errors in practice; the cap
// keeps a stray "%999999999d" from spinning.
constexpr int kMaxFieldWidth = 65535;
// Enough for any double in %e/%g and for %f up to 1e100 at the cap below;
// longer results take the heap.
constexpr size_t kFloatBufferSize = 512;

enum class SizePrefix {
  None,
  Char,      // hh
  Short,     // h
  Long,      // l: 32 bits on the platform
  LongLong,  // ll, I64
  Pointer,   // I, z, t, j
  Wide,      // w
  Double,    // L (the same as double on the platform)
};

// Lives for one conversion. A precision of -1 differs from 0: "%d" prints 0 as "0", while "%.0d"
// prints it as nothing.
struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // none
  SizePrefix size = SizePrefix::None;
  char type = 0;
};

// Output with a capacity; counts what did not fit.
template <typename Char>
class Output {
 public:
  Output(Char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}

  // Characters beyond the capacity are counted but dropped, so with capacity 0 the buffer is not
  // touched and the call just measures.
  void Put(Char character) {
    if (m_length < m_capacity)
      m_buffer[m_length] = character;
    ++m_length;
  }
  // A count of zero or less puts nothing, which lets EmitInteger pass a negative padding when the
  // number is wider than its field.
  void Repeat(Char character, int count) {
    for (int i = 0; i < count; ++i)
      Put(character);
  }
  size_t Length() const { return m_length; }

 private:
  Char* const m_buffer;
  const size_t m_capacity;
  size_t m_length = 0;
};

// Conversion of one unit of the other width into the output's width.
template <typename Char>
Char FromWide(WCHAR character);
template <>
WCHAR FromWide<WCHAR>(WCHAR character) {
  return character;
}
template <>
char FromWide<char>(WCHAR character) {
  // UnicodeToCp1252 leaves the byte alone when it fails, so '?' stands for a character the code
  // page lacks. Each unit converts to exactly one, which lets EmitText work out its padding before
  // converting.
  unsigned char byte = '?';
  UnicodeToCp1252(character, &byte);
  return static_cast<char>(byte);
}

template <typename Char>
Char FromNarrow(char character);
template <>
WCHAR FromNarrow<WCHAR>(char character) {
  return Cp1252ToUnicode(static_cast<unsigned char>(character));
}
template <>
char FromNarrow<char>(char character) {
  return character;
}

template <typename Char>
class Formatter {
 public:
  Formatter(Char* buffer, size_t capacity, va_list* arguments) : m_out(buffer, capacity), m_arguments(arguments) {}

  size_t Run(const Char* format) {
    while (*format) {
      if (*format != '%') {
        m_out.Put(*format++);
        continue;
      }
      format = Conversion(format + 1);
    }
    return m_out.Length();
  }

 private:
  static constexpr bool kWideOutput = sizeof(Char) == sizeof(WCHAR);

  // Reads flags, width, precision and size after a '%' and emits the field.
  // Returns where the format goes on.
  const Char* Conversion(const Char* at) {
    Spec spec;
    at = ParseFlags(at, &spec);
    at = ParseWidth(at, &spec);
    at = ParsePrecision(at, &spec);
    at = ParseSize(at, &spec);
    // The format ended inside a conversion, as in "%5". Staying on the terminator lets Run stop; a
    // step further would read past the string.
    if (!*at)
      return at;
    spec.type = static_cast<char>(*at < 0x80 ? *at : '?');
    // A wide character from 0x80 up goes out as it is and takes no argument. Cut down to a char it
    // could pass for a conversion letter: U+0164 would become 'd'.
    if (*at >= 0x80) {
      m_out.Put(*at);
      return at + 1;
    }
    Emit(spec);
    return at + 1;
  }

  // Flags come in any order and may repeat. Since every leading 0 is taken here, "%05d" sets the
  // zero flag and leaves 5 as the width.
  const Char* ParseFlags(const Char* at, Spec* spec) {
    for (;; ++at) {
      switch (*at) {
        case '-': spec->left = true; break;
        case '+': spec->plus = true; break;
        case ' ': spec->space = true; break;
        case '#': spec->alternate = true; break;
        case '0': spec->zero = true; break;
        default: return at;
      }
    }
  }

  const Char* ParseWidth(const Char* at, Spec* spec) {
    if (*at == '*') {
      int width = va_arg(*m_arguments, int);
      // A negative '*' width means left alignment with its magnitude, so -8 acts like "%-8".
      // INT32_MIN has no positive counterpart in an int and goes straight to the cap.
      if (width < 0) {
        spec->left = true;
        width = width == INT32_MIN ? kMaxFieldWidth : -width;
      }
      spec->width = width > kMaxFieldWidth ? kMaxFieldWidth : width;
      return at + 1;
    }
    return ReadNumber(at, &spec->width);
  }

  const Char* ParsePrecision(const Char* at, Spec* spec) {
    if (*at != '.')
      return at;
    ++at;
    if (*at == '*') {
      int precision = va_arg(*m_arguments, int);
      // A negative '*' precision counts as none given, unlike 0, which is a real precision.
      spec->precision = precision < 0 ? -1 : (precision > kMaxFieldWidth ? kMaxFieldWidth : precision);
      return at + 1;
    }
    return ReadNumber(at, &spec->precision);  // "." alone is precision 0
  }

  static const Char* ReadNumber(const Char* at, int* value) {
    int number = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
      // Stops growing once past the cap, so the number stays at or below 655359 and cannot
      // overflow, while the loop still steps over the remaining digits. For 999999999 it stops at
      // 99999 and gives 65535.
      if (number <= kMaxFieldWidth)
        number = number * 10 + (*at - '0');
    }
    *value = number > kMaxFieldWidth ? kMaxFieldWidth : number;
    return at;
  }

  static const Char* ParseSize(const Char* at, Spec* spec) {
    switch (*at) {
      case 'h':
        if (at[1] == 'h') {
          spec->size = SizePrefix::Char;
          return at + 2;
        }
        spec->size = SizePrefix::Short;
        return at + 1;
      case 'l':
        if (at[1] == 'l') {
          spec->size = SizePrefix::LongLong;
          return at + 2;
        }
        spec->size = SizePrefix::Long;
        return at + 1;
      case 'w': spec->size = SizePrefix::Wide; return at + 1;
      case 'L': spec->size = SizePrefix::Double; return at + 1;
      case 'z':
      case 't':
      case 'j': spec->size = SizePrefix::Pointer; return at + 1;
      case 'I':
        if (at[1] == '6' && at[2] == '4') {
          spec->size = SizePrefix::LongLong;
          return at + 3;
        }
        if (at[1] == '3' && at[2] == '2') {
          spec->size = SizePrefix::Long;
          return at + 3;
        }
        spec->size = SizePrefix::Pointer;
        return at + 1;
      default: return at;
    }
  }

  void Emit(const Spec& spec) {
    switch (spec.type) {
      case 'd':
      case 'i': EmitSigned(spec); break;
      case 'u':
      case 'o':
      case 'x':
      case 'X': EmitUnsigned(spec); break;
      case 'p': EmitPointer(spec); break;
      case 'c':
      case 'C': EmitCharacter(spec); break;
      case 's':
      case 'S': EmitString(spec); break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': EmitFloat(spec); break;
      // The pointer is still taken from the list, or the conversions after it would read the wrong
      // arguments.
      case 'n': va_arg(*m_arguments, void*); break;  // never written: a format must not store
      // Flags and width are ignored here and no argument is taken, so "%5%" puts a single '%'.
      default: m_out.Put(static_cast<Char>(spec.type)); break;  // "%%" and unknown conversions
    }
  }

  // ---- integers ----

  long long ReadSigned(SizePrefix size) {
    switch (size) {
      case SizePrefix::LongLong: return va_arg(*m_arguments, long long);
      case SizePrefix::Pointer: return va_arg(*m_arguments, intptr_t);
      // Variadic calls widen short and char to int, so the argument is read as an int and then
      // cut: "%hd" prints 65535 as -1.
      case SizePrefix::Short: return static_cast<short>(va_arg(*m_arguments, int));
      case SizePrefix::Char: return static_cast<signed char>(va_arg(*m_arguments, int));
      default: return va_arg(*m_arguments, int);
    }
  }

  unsigned long long ReadUnsigned(SizePrefix size) {
    switch (size) {
      case SizePrefix::LongLong: return va_arg(*m_arguments, unsigned long long);
      case SizePrefix::Pointer: return va_arg(*m_arguments, uintptr_t);
      case SizePrefix::Short: return static_cast<unsigned short>(va_arg(*m_arguments, unsigned));
      case SizePrefix::Char: return static_cast<unsigned char>(va_arg(*m_arguments, unsigned));
      default: return va_arg(*m_arguments, unsigned);
    }
  }

  void EmitSigned(const Spec& spec) {
    long long value = ReadSigned(spec.size);
    // The negation is done in unsigned arithmetic because the lowest long long has no positive
    // counterpart; its magnitude still comes out right.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
    const char* sign = value < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    EmitInteger(spec, magnitude, 10, false, sign);
  }

  void EmitUnsigned(const Spec& spec) {
    unsigned long long value = ReadUnsigned(spec.size);
    switch (spec.type) {
      case 'o': EmitInteger(spec, value, 8, false, ""); break;
      case 'x': EmitInteger(spec, value, 16, false, spec.alternate && value ? "0x" : ""); break;
      case 'X': EmitInteger(spec, value, 16, true, spec.alternate && value ? "0X" : ""); break;
      default: EmitInteger(spec, value, 10, false, ""); break;
    }
  }

  void EmitPointer(const Spec& spec) {
    Spec fixed = spec;
    // Full-width uppercase digits without a prefix. The precision supplies the leading zeros, so
    // on a 64-bit build a null pointer prints as sixteen zeros.
    fixed.precision = 2 * static_cast<int>(sizeof(void*));
    fixed.alternate = false;
    EmitInteger(fixed, reinterpret_cast<uintptr_t>(va_arg(*m_arguments, void*)), 16, true, "");
  }

  // [padding][prefix][zeros][digits][padding]
  void EmitInteger(const Spec& spec, unsigned long long value, unsigned base, bool upper, const char* prefix) {
    // The longest case is a 64-bit value in octal, 22 digits, plus the zero that '#' adds.
    char digits[24];
    int count = 0;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (unsigned long long rest = value; rest; rest /= base)
      digits[count++] = alphabet[rest % base];
    if (value == 0 && spec.precision != 0)
      digits[count++] = '0';
    // The octal '#' zero is stored as a digit, so it counts towards the precision: 8 prints as
    // "010" with both "%#o" and "%#.3o". With "%#.0o" it also gives the value 0 its one digit.
    if (base == 8 && spec.alternate && (count == 0 || digits[count - 1] != '0'))
      digits[count++] = '0';
    int prefixLength = 0;
    while (prefix[prefixLength])
      ++prefixLength;
    int zeros = spec.precision > count ? spec.precision - count : 0;
    int padding = spec.width - prefixLength - zeros - count;
    // The zero flag turns padding into zeros, which follow the sign: -42 with "%06d" has padding 6
    // - 1 - 0 - 2 = 3 and prints "-00042". Left alignment or a given precision switches this off.
    if (padding > 0 && spec.zero && !spec.left && spec.precision < 0) {
      zeros += padding;
      padding = 0;
    }
    if (!spec.left)
      m_out.Repeat(' ', padding);
    for (int i = 0; i < prefixLength; ++i)
      m_out.Put(prefix[i]);
    m_out.Repeat('0', zeros);
    // The digits were stored lowest first, so they go out backwards.
    while (count)
      m_out.Put(digits[--count]);
    if (spec.left)
      m_out.Repeat(' ', padding);
  }

  // ---- characters and strings ----

  // Whether a %c/%s of this spec takes the UTF-16 form.
  bool TakesWide(const Spec& spec) const {
    if (spec.size == SizePrefix::Short)
      return false;
    if (spec.size == SizePrefix::Long || spec.size == SizePrefix::Wide)
      return true;
    // Without a deciding prefix the lowercase letters take the output's own width and the capitals
    // the other one: %s is UTF-16 in FormatWide and 8-bit in FormatNarrow, %S the reverse.
    bool lower = spec.type == 'c' || spec.type == 's';
    return lower == kWideOutput;
  }

  // The zero flag works on text too: "ab" with "%05s" prints "000ab". Padding on the right, in
  // PadAfter, is made of spaces whatever the flags.
  void PadBefore(const Spec& spec, size_t length) {
    if (!spec.left && spec.width > static_cast<int>(length))
      m_out.Repeat(spec.zero ? '0' : ' ', spec.width - static_cast<int>(length));
  }

  void PadAfter(const Spec& spec, size_t length) {
    if (spec.left && spec.width > static_cast<int>(length))
      m_out.Repeat(' ', spec.width - static_cast<int>(length));
  }

  void EmitCharacter(const Spec& spec) {
    // Both character widths are widened to int in a variadic call, so one read serves both and the
    // choice of form comes after it.
    int value = va_arg(*m_arguments, int);
    Char character = TakesWide(spec) ? FromWide<Char>(static_cast<WCHAR>(value))
                                     : FromNarrow<Char>(static_cast<char>(value));
    PadBefore(spec, 1);
    m_out.Put(character);
    PadAfter(spec, 1);
  }

  template <typename Source>
  static size_t BoundedLength(const Source* text, int precision) {
    size_t length = 0;
    while (text[length] && (precision < 0 || length < static_cast<size_t>(precision)))
      ++length;
    return length;
  }

  void EmitString(const Spec& spec) {
    const void* pointer = va_arg(*m_arguments, const void*);
    if (TakesWide(spec)) {
      // A null string prints as "(null)" and obeys the precision like any other text, so "%.3s"
      // gives "(nu".
      const auto* text = pointer ? static_cast<const WCHAR*>(pointer) : u"(null)";
      EmitText(spec, text, &FromWide<Char>);
    } else {
      const auto* text = pointer ? static_cast<const char*>(pointer) : "(null)";
      EmitText(spec, text, &FromNarrow<Char>);
    }
  }

  template <typename Source>
  void EmitText(const Spec& spec, const Source* text, Char (*convert)(Source)) {
    size_t length = BoundedLength(text, spec.precision);
    PadBefore(spec, length);
    for (size_t i = 0; i < length; ++i)
      m_out.Put(convert(text[i]));
    PadAfter(spec, length);
  }

  // ---- floating point: the host's conversion, which agrees on these ----

  void EmitFloat(const Spec& spec) {
    double value = va_arg(*m_arguments, double);
    char hostFormat[32];
    int at = 0;
    hostFormat[at++] = '%';
    if (spec.left) hostFormat[at++] = '-';
    if (spec.plus) hostFormat[at++] = '+';
    if (spec.space) hostFormat[at++] = ' ';
    if (spec.alternate) hostFormat[at++] = '#';
    if (spec.zero) hostFormat[at++] = '0';
    // Width and precision are passed as '*' arguments, which keeps the host format short whatever
    // their values. The host also does the sign and the padding, so PadBefore and PadAfter are not
    // used here.
    at += std::snprintf(hostFormat + at, sizeof(hostFormat) - at, "*.*%c", spec.type);
    int precision = spec.precision < 0 ? 6 : spec.precision;
    char local[kFloatBufferSize];
    int length = std::snprintf(local, sizeof(local), hostFormat, spec.width, precision, value);
    if (length < 0)
      return;
    // The host reports the length the whole result needs, without its terminator; a length equal
    // to the buffer size is therefore already cut and takes the heap, as "%600f" does.
    if (static_cast<size_t>(length) < sizeof(local)) {
      PutNarrow(local, length);
      return;
    }
    char* large = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    // Without memory the field is left out of both text and count. Its argument has been taken, so
    // later conversions still line up.
    if (!large)
      return;
    std::snprintf(large, static_cast<size_t>(length) + 1, hostFormat, spec.width, precision, value);
    PutNarrow(large, length);
    std::free(large);
  }

  void PutNarrow(const char* text, int length) {
    for (int i = 0; i < length; ++i)
      m_out.Put(static_cast<Char>(text[i]));
  }

  Output<Char> m_out;
  // A pointer, so that each read moves the one list on for all the methods; the list belongs to
  // the function that made the Formatter and must outlive it.
  va_list* m_arguments;
};

}  // namespace

size_t FormatWide(WCHAR* buffer, size_t capacity, const WCHAR* format, va_list arguments) {
  if (!format)
    return 0;
  // Reading from a copy leaves the caller's list where it was, so the same arguments can serve a
  // second pass. It also gives a true va_list to point to: as a parameter it may be an array type
  // turned into a pointer.
  va_list copy;
  va_copy(copy, arguments);
  size_t length = Formatter<WCHAR>(buffer, capacity, &copy).Run(format);
  va_end(copy);
  return length;
}

size_t FormatNarrow(char* buffer, size_t capacity, const char* format, va_list arguments) {
  if (!format)
    return 0;
  va_list copy;
  va_copy(copy, arguments);
  size_t length = Formatter<char>(buffer, capacity, &copy).Run(format);
  va_end(copy);
  return length;
}

}  // namespace platform
