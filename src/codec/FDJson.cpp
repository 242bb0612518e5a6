#include "FDJson.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

// The reader is a single pass over the bytes straight into the TFD* structures: no intermediate JSON
// tree, so that loading a large answer costs little more than tokenising it. Recursion is bounded by
// MaxDepth, every read is bounds-checked, and anything unexpected throws EFDJsonError.
//
// Decisions on the edges of the format:
// - BCD/FmtBCD/Currency values are read exactly from the decimal text; digits beyond the 4th decimal
//   round half away from zero (the wire may carry more scale than the field holds).
// - Integers must be whole (1.0 and 1e3 are accepted) and inside the range of the column's DataType.
// - Date-times carry milliseconds as ".zzz" after the seconds; the writer adds them only when not zero.
// - Raw UTF-8 must be valid; lone surrogates written as \u escapes are kept as they are.

namespace {

constexpr int MaxDepth = 64;

// Blobs travel as hex, two digits a byte, and a post of pictures carries tens of megabytes of it:
// one table look-up a byte each way.
constexpr std::array<char, 512> HexPairs = [] {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (int b = 0; b < 256; ++b) {
    pairs[2 * size_t(b)] = digits[b >> 4];
    pairs[2 * size_t(b) + 1] = digits[b & 15];
  }
  return pairs;
}();

// A hex digit's value, -1 for any other byte.
constexpr std::array<signed char, 256> HexValues = [] {
  std::array<signed char, 256> values{};
  for (int c = 0; c < 256; ++c)
    values[size_t(c)] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                        : -1);
  return values;
}();

struct TKindName {
  std::string_view Name;
  TFDValueKind Kind;
  qint64 Min;
  qint64 Max;
};

constexpr qint64 I64Min = std::numeric_limits<qint64>::min();
constexpr qint64 I64Max = std::numeric_limits<qint64>::max();

constexpr std::array<TKindName, 27> KindNames{{
    {"Boolean", TFDValueKind::Boolean, 0, 0},
    {"SByte", TFDValueKind::Integer, -128, 127},
    {"Int16", TFDValueKind::Integer, -32768, 32767},
    {"Int32", TFDValueKind::Integer, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()},
    {"Int64", TFDValueKind::Integer, I64Min, I64Max},
    {"Byte", TFDValueKind::Integer, 0, 255},
    {"UInt16", TFDValueKind::Integer, 0, 65535},
    {"UInt32", TFDValueKind::Integer, 0, std::numeric_limits<quint32>::max()},
    {"UInt64", TFDValueKind::Integer, 0, I64Max},
    {"Single", TFDValueKind::Float, 0, 0},
    {"Double", TFDValueKind::Float, 0, 0},
    {"Extended", TFDValueKind::Float, 0, 0},
    {"Currency", TFDValueKind::Bcd, 0, 0},
    {"BCD", TFDValueKind::Bcd, 0, 0},
    {"FmtBCD", TFDValueKind::Bcd, 0, 0},
    {"DateTime", TFDValueKind::DateTime, 0, 0},
    {"Time", TFDValueKind::Time, 0, 0},
    {"Date", TFDValueKind::Date, 0, 0},
    {"DateTimeStamp", TFDValueKind::DateTime, 0, 0},
    {"AnsiString", TFDValueKind::String, 0, 0},
    {"WideString", TFDValueKind::String, 0, 0},
    {"ByteString", TFDValueKind::Blob, 0, 0},
    {"Blob", TFDValueKind::Blob, 0, 0},
    {"Memo", TFDValueKind::String, 0, 0},
    {"WideMemo", TFDValueKind::String, 0, 0},
    {"XML", TFDValueKind::String, 0, 0},
    {"GUID", TFDValueKind::String, 0, 0},
}};

const TKindName *FindKind(QStringView dataType)
{
  for (const TKindName &k : KindNames) {
    if (dataType.size() != qsizetype(k.Name.size()))
      continue;
    if (dataType.compare(QLatin1StringView(k.Name.data(), qsizetype(k.Name.size())), Qt::CaseInsensitive) ==
        0)
      return &k;
  }
  return nullptr;
}

// Column flags in the order of TFDColumnFlag's bits; the AutoIncrement pair sits between bit 15 and 16.
constexpr std::array<std::string_view, 24> FlagNames{
    "Searchable", "AllowNull", "FixedLen",   "BlobData", "ReadOnly",         "AutoInc",
    "ROWID",      "Default",   "RowVersion", "Internal", "Calculated",       "Volatile",
    "Unnamed",    "Virtual",   "Base",       "Expr",     "OAllowNull",       "OUnique",
    "OReadOnly",  "OInUpdate", "OInWhere",   "OInKey",   "OAfterInsChanged", "OAfterUpdChanged"};

// ---- calendar arithmetic: TDateTime's

static_assert(TDateTime::DayNumber(1970, 1, 1) == 25569);
static_assert(TDateTime::DayNumber(1900, 1, 1) == 2);
static_assert(TDateTime::CivilFromDayNumber(TDateTime::DayNumber(2024, 2, 29)).Day == 29);

// ---- date-time text of the wire ----

bool Digits(std::string_view s, size_t at, size_t count, unsigned &out)
{
  out = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9')
      return false;
    out = out * 10 + unsigned(s[i] - '0');
  }
  return true;
}

// "hhnnss" or "hhnnss.zzz" as ms of the day; -1 when malformed.
qint64 ParseTimeOfDay(std::string_view s)
{
  if (s.size() != 6 && s.size() != 10)
    return -1;
  unsigned h, n, sec, ms = 0;
  if (!Digits(s, 0, 2, h) || !Digits(s, 2, 2, n) || !Digits(s, 4, 2, sec))
    return -1;
  if (s.size() == 10 && (s[6] != '.' || !Digits(s, 7, 3, ms)))
    return -1;
  if (h > 23 || n > 59 || sec > 59)
    return -1;
  return qint64(h) * TDateTime::MsPerHour + qint64(n) * TDateTime::MsPerMinute +
         qint64(sec) * TDateTime::MsPerSecond + ms;
}

// "yyyymmdd" optionally followed by "T" and a time of day.
bool ParseDateTimeText(std::string_view s, qint64 &ms)
{
  if (s.size() < 8)
    return false;
  unsigned y, m, d;
  if (!Digits(s, 0, 4, y) || !Digits(s, 4, 2, m) || !Digits(s, 6, 2, d))
    return false;
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > TDateTime::DaysInMonth(y, m))
    return false;
  qint64 time = 0;
  if (s.size() > 8) {
    if (s[8] != 'T')
      return false;
    time = ParseTimeOfDay(s.substr(9));
    if (time < 0)
      return false;
  }
  ms = TDateTime::DayNumber(y, m, d) * TDateTime::MsPerDay + time;
  return true;
}

// ---- the reader ----

struct TColumnInfo {
  QByteArray NameUtf8;
  TFDValueKind Kind;
  qint64 Min;
  qint64 Max;
  bool PlainName; // a key of these very bytes is this name (no quote, backslash or control character)
};

class TReader {
public:
  explicit TReader(QByteArrayView bytes)
      : FBegin(bytes.data()), FPos(bytes.data()), FEnd(bytes.data() + bytes.size())
  {
  }

  TFDDocument Read()
  {
    if (FEnd - FPos >= 3 && std::memcmp(FPos, "\xEF\xBB\xBF", 3) == 0)
      FPos += 3;
    SkipWs();
    if (FPos == FEnd)
      Fail("the document is empty");
    if (*FPos != '{')
      Fail("a JSON object expected");
    TFDDocument doc;
    bool sawFDBS = false;
    ParseObject([&](std::string_view key) {
      if (key == "FDBS") {
        sawFDBS = true;
        if (!TakeNull())
          ReadFDBS(doc);
      } else {
        SkipValue();
      }
    });
    SkipWs();
    if (FPos != FEnd)
      Fail("unexpected data after the document");
    if (!sawFDBS)
      Fail("not a FireDAC JSON dataset (no \"FDBS\" object)");
    return doc;
  }

private:
  const char *FBegin;
  const char *FPos;
  const char *FEnd;
  int FDepth = 0;
  std::string FScratch;
  std::string FDigits;

  // Context for messages about values.
  const TFDColumn *FColumn = nullptr;

  [[noreturn]] void Fail(const QString &what) const
  {
    throw EFDJsonError(
        QStringLiteral("Malformed dataset document at byte %1: %2").arg(FPos - FBegin).arg(what));
  }
  [[noreturn]] void Fail(const char *what) const { Fail(QString::fromUtf8(what)); }

  [[noreturn]] void FailValue(const QString &what) const
  {
    if (FColumn && FColumn->DataType.isEmpty()) // a column still being inferred
      Fail(QStringLiteral("column \"%1\": %2").arg(FColumn->Name, what));
    if (FColumn)
      Fail(QStringLiteral("column \"%1\" (%2): %3").arg(FColumn->Name, FColumn->DataType, what));
    Fail(what);
  }
  [[noreturn]] void FailValue(const char *what) const { FailValue(QString::fromUtf8(what)); }

  void SkipWs()
  {
    while (FPos != FEnd && (*FPos == ' ' || *FPos == '\n' || *FPos == '\r' || *FPos == '\t'))
      ++FPos;
  }

  char Peek()
  {
    SkipWs();
    if (FPos == FEnd)
      Fail("the document ends too early");
    return *FPos;
  }

  void Expect(char c)
  {
    if (Peek() != c) {
      const char text[] = {'\'', c, '\'', ' ', 'e', 'x', 'p', 'e', 'c', 't', 'e', 'd', 0};
      Fail(text);
    }
    ++FPos;
  }

  bool TakeLiteral(const char *word, size_t len)
  {
    if (size_t(FEnd - FPos) >= len && std::memcmp(FPos, word, len) == 0) {
      FPos += len;
      return true;
    }
    return false;
  }

  bool TakeNull()
  {
    if (Peek() != 'n')
      return false;
    if (!TakeLiteral("null", 4))
      Fail("invalid literal");
    return true;
  }

  // Reads '{' or '[', then each member through onMember up to the closing bracket.
  template <class F> void ParseMembers(char open, char close, F &&onMember)
  {
    Expect(open);
    if (++FDepth > MaxDepth)
      Fail("nesting too deep");
    if (Peek() == close) {
      ++FPos;
    } else {
      for (;;) {
        onMember();
        const char c = Peek();
        ++FPos;
        if (c == close)
          break;
        if (c != ',')
          Fail(close == '}' ? "',' or '}' expected" : "',' or ']' expected");
      }
    }
    --FDepth;
  }

  template <class F> void ParseObject(F &&onKey)
  {
    ParseMembers('{', '}', [&] {
      if (Peek() != '"')
        Fail("a key expected");
      const std::string_view key = ReadRawString();
      Expect(':');
      onKey(key);
    });
  }

  template <class F> void ParseArray(F &&onElement) { ParseMembers('[', ']', onElement); }

  void SkipValue()
  {
    switch (Peek()) {
    case '{':
      ParseObject([this](std::string_view) { SkipValue(); });
      break;
    case '[':
      ParseArray([this] { SkipValue(); });
      break;
    case '"':
      ReadRawString();
      break;
    case 't':
      if (!TakeLiteral("true", 4))
        Fail("invalid literal");
      break;
    case 'f':
      if (!TakeLiteral("false", 5))
        Fail("invalid literal");
      break;
    case 'n':
      TakeNull();
      break;
    default:
      ScanNumber();
      break;
    }
  }

  // ---- strings ----

  static int HexDigit(char c) { return HexValues[static_cast<unsigned char>(c)]; }

  // Decodes one UTF-8 sequence starting at p (a byte >= 0x80); returns the code point and advances p.
  char32_t DecodeUtf8(const char *&p, const char *end)
  {
    const auto b0 = static_cast<unsigned char>(*p);
    int len;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      cp = b0 & 0x07;
    } else {
      FPos = p;
      Fail("invalid UTF-8");
    }
    if (end - p < len) {
      FPos = p;
      Fail("invalid UTF-8");
    }
    for (int i = 1; i < len; ++i) {
      const auto b = static_cast<unsigned char>(p[i]);
      if ((b & 0xC0) != 0x80) {
        FPos = p;
        Fail("invalid UTF-8");
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
      FPos = p;
      Fail("invalid UTF-8");
    }
    p += len;
    return cp;
  }

  // Reads the four hex digits of a \u escape at p (just after the 'u').
  char16_t ReadEscapeUnit(const char *&p, const char *end)
  {
    if (end - p < 4) {
      FPos = p;
      Fail("truncated \\u escape");
    }
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = HexDigit(p[i]);
      if (h < 0) {
        FPos = p;
        Fail("invalid \\u escape");
      }
      v = (v << 4) | unsigned(h);
    }
    p += 4;
    return char16_t(v);
  }

  // Reads one escape at p (just after the backslash) as UTF-16 units; returns how many were written.
  int ReadEscape(const char *&p, const char *end, char16_t out[2])
  {
    if (p == end) {
      FPos = p;
      Fail("truncated escape");
    }
    const char c = *p++;
    switch (c) {
    case '"':
      out[0] = u'"';
      return 1;
    case '\\':
      out[0] = u'\\';
      return 1;
    case '/':
      out[0] = u'/';
      return 1;
    case 'b':
      out[0] = u'\b';
      return 1;
    case 'f':
      out[0] = u'\f';
      return 1;
    case 'n':
      out[0] = u'\n';
      return 1;
    case 'r':
      out[0] = u'\r';
      return 1;
    case 't':
      out[0] = u'\t';
      return 1;
    case 'u': {
      out[0] = ReadEscapeUnit(p, end);
      // A high surrogate followed by an escaped low surrogate forms one character.
      if (out[0] >= 0xD800 && out[0] <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
        const char *q = p + 2;
        const char16_t low = ReadEscapeUnit(q, end);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          out[1] = low;
          p = q;
          return 2;
        }
      }
      return 1;
    }
    default:
      FPos = p - 1;
      Fail("invalid escape");
    }
  }

  // Scans a string from the opening quote at FPos; returns [begin, end) of its body and whether it
  // holds escapes or non-ASCII bytes. Leaves FPos after the closing quote.
  struct TStringSpan {
    const char *Begin;
    const char *End;
    bool Escapes;
    bool NonAscii;
  };

  TStringSpan ScanString()
  {
    // caller has checked *FPos == '"'
    const char *p = ++FPos;
    bool escapes = false;
    bool nonAscii = false;
    for (;;) {
      if (p == FEnd) {
        FPos = p;
        Fail("unterminated string");
      }
      const auto c = static_cast<unsigned char>(*p);
      if (c == '"')
        break;
      if (c == '\\') {
        escapes = true;
        if (FEnd - p < 2) {
          FPos = p;
          Fail("unterminated string");
        }
        p += 2; // the escaped character; validated while decoding
        continue;
      }
      if (c < 0x20) {
        FPos = p;
        Fail("control character in a string");
      }
      if (c >= 0x80)
        nonAscii = true;
      ++p;
    }
    const TStringSpan span{FPos, p, escapes, nonAscii};
    FPos = p + 1;
    return span;
  }

  // The string at FPos as UTF-8 bytes: a view into the input when it has no escapes, else decoded
  // into a scratch buffer valid until the next call.
  std::string_view ReadRawString()
  {
    if (Peek() != '"')
      Fail("a string expected");
    const TStringSpan s = ScanString();
    if (s.NonAscii) {
      for (const char *p = s.Begin; p != s.End;) {
        if (static_cast<unsigned char>(*p) >= 0x80)
          DecodeUtf8(p, s.End);
        else
          ++p;
      }
    }
    if (!s.Escapes)
      return {s.Begin, size_t(s.End - s.Begin)};
    FScratch.clear();
    for (const char *p = s.Begin; p != s.End;) {
      if (*p != '\\') {
        FScratch.push_back(*p++);
        continue;
      }
      ++p;
      char16_t units[2];
      const int n = ReadEscape(p, s.End, units);
      char32_t cp = units[0];
      if (n == 2)
        cp = 0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (char32_t(units[1]) - 0xDC00);
      else if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = 0xFFFD; // a lone surrogate names no character in a key
      AppendUtf8(FScratch, cp);
    }
    return FScratch;
  }

  static void AppendUtf8(std::string &out, char32_t cp)
  {
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }

  // Most text values of a row are flags of one character ("T", "I", "D"...): every one of them shares
  // one string instead of allocating its own, in the load and again when the rows are freed.
  static QString OneCharacter(char c)
  {
    static const std::array<QString, 128> characters = [] {
      std::array<QString, 128> all;
      for (int i = 0; i < 128; ++i)
        all[size_t(i)] = QString(QChar(i));
      return all;
    }();
    return characters[size_t(static_cast<unsigned char>(c) & 0x7F)];
  }

  QString ReadQString()
  {
    if (Peek() != '"')
      FailValue("a string expected");
    const TStringSpan s = ScanString();
    const qsizetype len = s.End - s.Begin;
    if (len == 0)
      return QString();
    if (!s.Escapes && !s.NonAscii)
      return len == 1 ? OneCharacter(*s.Begin) : QString::fromLatin1(s.Begin, len);
    // UTF-16 never needs more units than the UTF-8 text has bytes (escapes shrink too).
    QString out(len, Qt::Uninitialized);
    auto *dst = reinterpret_cast<char16_t *>(out.data());
    char16_t *const start = dst;
    for (const char *p = s.Begin; p != s.End;) {
      const auto c = static_cast<unsigned char>(*p);
      if (c < 0x80 && c != '\\') {
        *dst++ = char16_t(c);
        ++p;
      } else if (c == '\\') {
        ++p;
        dst += ReadEscape(p, s.End, dst);
      } else {
        const char32_t cp = DecodeUtf8(p, s.End);
        if (cp >= 0x10000) {
          *dst++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
          *dst++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
          *dst++ = char16_t(cp);
        }
      }
    }
    out.truncate(dst - start);
    return out;
  }

  // ---- numbers ----

  struct TNumber {
    const char *Begin;
    const char *End;
    bool Plain; // no fraction, no exponent
  };

  TNumber ScanNumber()
  {
    SkipWs();
    const char *p = FPos;
    const auto digit = [&](const char *q) { return q != FEnd && *q >= '0' && *q <= '9'; };
    if (p != FEnd && *p == '-')
      ++p;
    if (!digit(p))
      FailValue("a number expected");
    if (*p == '0') {
      ++p;
      if (digit(p))
        FailValue("a number must not start with 0");
    } else {
      while (digit(p))
        ++p;
    }
    const auto digits = [&](const char *missing) {
      if (!digit(p)) {
        FPos = p;
        FailValue(missing);
      }
      while (digit(p))
        ++p;
    };
    bool plain = true;
    if (p != FEnd && *p == '.') {
      plain = false;
      ++p;
      digits("digits expected after the decimal point");
    }
    if (p != FEnd && (*p == 'e' || *p == 'E')) {
      plain = false;
      ++p;
      if (p != FEnd && (*p == '+' || *p == '-'))
        ++p;
      digits("digits expected in the exponent");
    }
    const TNumber n{FPos, p, plain};
    FPos = p;
    return n;
  }

  enum class TScaled { Ok, Fraction, Range };

  // value * 10^scale as an exact integer. Without rounding a fractional result is refused; with it,
  // digits beyond the scale round half away from zero.
  TScaled TryScaledInteger(const TNumber &n, int scale, bool round, qint64 &out)
  {
    const char *p = n.Begin;
    const bool negative = *p == '-';
    if (negative)
      ++p;
    if (n.Plain && scale == 0) {
      quint64 v = 0;
      for (; p != n.End; ++p) {
        const unsigned d = unsigned(*p - '0');
        if (v > (std::numeric_limits<quint64>::max() - d) / 10)
          return TScaled::Range;
        v = v * 10 + d;
      }
      return ToSigned(v, negative, out);
    }
    // Significant digits D and exponent E with value = D * 10^E.
    FDigits.clear();
    qint64 exponent = 0;
    bool fraction = false;
    for (; p != n.End && *p != 'e' && *p != 'E'; ++p) {
      if (*p == '.') {
        fraction = true;
        continue;
      }
      if (fraction)
        --exponent;
      if (FDigits.empty() && *p == '0')
        continue;
      FDigits.push_back(*p);
    }
    if (p != n.End) {
      ++p;
      bool expNegative = false;
      if (*p == '+' || *p == '-')
        expNegative = *p++ == '-';
      qint64 e = 0;
      for (; p != n.End; ++p)
        if (e < 100000000)
          e = e * 10 + (*p - '0');
      exponent += expNegative ? -e : e;
    }
    out = 0;
    if (FDigits.empty())
      return TScaled::Ok;
    while (FDigits.back() == '0') {
      FDigits.pop_back();
      ++exponent;
    }
    const qint64 shift = exponent + scale;
    quint64 v = 0;
    if (shift >= 0) {
      if (qint64(FDigits.size()) + shift > 19)
        return TScaled::Range;
      for (char c : FDigits)
        v = v * 10 + unsigned(c - '0');
      for (qint64 i = 0; i < shift; ++i)
        v *= 10;
      return ToSigned(v, negative, out);
    }
    if (!round)
      return TScaled::Fraction;
    const qint64 keep = qint64(FDigits.size()) + shift;
    if (keep < 0)
      return TScaled::Ok;
    if (keep > 19)
      return TScaled::Range;
    for (qint64 i = 0; i < keep; ++i)
      v = v * 10 + unsigned(FDigits[size_t(i)] - '0');
    if (FDigits[size_t(keep)] >= '5')
      ++v;
    return ToSigned(v, negative, out);
  }

  static TScaled ToSigned(quint64 magnitude, bool negative, qint64 &out)
  {
    constexpr quint64 limit = quint64(I64Max);
    if (magnitude > limit + (negative ? 1 : 0))
      return TScaled::Range;
    out = !negative ? qint64(magnitude) : magnitude == limit + 1 ? I64Min : -qint64(magnitude);
    return TScaled::Ok;
  }

  qint64 ScaledInteger(const TNumber &n, int scale, bool round)
  {
    qint64 v = 0;
    switch (TryScaledInteger(n, scale, round, v)) {
    case TScaled::Ok:
      return v;
    case TScaled::Fraction:
      FailValue("a whole number expected");
    case TScaled::Range:
      break;
    }
    FailValue("number out of range");
  }

  qint64 ReadInt64(qint64 min, qint64 max)
  {
    const qint64 v = ScaledInteger(ScanNumber(), 0, false);
    if (v < min || v > max)
      FailValue("number out of range");
    return v;
  }

  // Structural integers (IDs, sizes); null reads as 0.
  int ReadInt()
  {
    if (TakeNull())
      return 0;
    return int(ReadInt64(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }

  double ReadDouble()
  {
    const TNumber n = ScanNumber();
    double v = 0;
    const auto r = std::from_chars(n.Begin, n.End, v);
    if (r.ec != std::errc() || r.ptr != n.End) {
      FPos = n.Begin;
      FailValue("number out of range");
    }
    return v;
  }

  bool ReadBool()
  {
    switch (Peek()) {
    case 't':
      if (TakeLiteral("true", 4))
        return true;
      break;
    case 'f':
      if (TakeLiteral("false", 5))
        return false;
      break;
    case 'n':
      if (TakeLiteral("null", 4))
        return false;
      break;
    }
    FailValue("true or false expected");
  }

  QString ReadText() { return TakeNull() ? QString() : ReadQString(); }

  // ---- date-times ----

  TDateTime ReadDateTime(TFDValueKind kind)
  {
    if (Peek() != '"')
      FailValue("a date-time text expected");
    const char *at = FPos;
    const std::string_view s = ReadRawString();
    qint64 ms = 0;
    const bool ok = kind == TFDValueKind::Time ? (ms = ParseTimeOfDay(s)) >= 0 : ParseDateTimeText(s, ms);
    if (!ok) {
      FPos = at;
      FailValue(kind == TFDValueKind::Time ? "time \"hhnnss\" expected"
                                           : "date-time \"yyyymmdd\" or \"yyyymmddThhnnss\" expected");
    }
    return TDateTime::FromMs(ms);
  }

  QByteArray ReadBlob()
  {
    if (Peek() != '"')
      FailValue("a hex text expected");
    const char *at = FPos;
    // Bare digits up to the closing quote, as writers send them, are decoded in one pass; anything
    // else takes the general road below, which also tells what is wrong.
    const char *begin = at + 1;
    const auto *quote = static_cast<const char *>(std::memchr(begin, '"', size_t(FEnd - begin)));
    if (quote && (quote - begin) % 2 == 0) {
      QByteArray out(qsizetype((quote - begin) / 2), Qt::Uninitialized);
      char *dst = out.data();
      int bad = 0;
      for (const char *p = begin; p != quote; p += 2) {
        const int hi = HexValues[static_cast<unsigned char>(p[0])];
        const int lo = HexValues[static_cast<unsigned char>(p[1])];
        bad |= hi | lo;
        *dst++ = char((hi << 4) | lo);
      }
      if (bad >= 0) {
        FPos = quote + 1;
        return out;
      }
    }
    const std::string_view s = ReadRawString();
    if (s.size() % 2 != 0) {
      FPos = at;
      FailValue("hex text of odd length");
    }
    QByteArray out(qsizetype(s.size() / 2), Qt::Uninitialized);
    char *dst = out.data();
    for (size_t i = 0; i < s.size(); i += 2) {
      const int hi = HexDigit(s[i]);
      const int lo = HexDigit(s[i + 1]);
      if (hi < 0 || lo < 0) {
        FPos = at;
        FailValue("invalid hex digit");
      }
      *dst++ = char((hi << 4) | lo);
    }
    return out;
  }

  void ReadValue(const TColumnInfo &info, TFDValue &value)
  {
    if (TakeNull()) {
      value = std::monostate();
      return;
    }
    switch (info.Kind) {
    case TFDValueKind::Boolean:
      value = ReadBool();
      break;
    case TFDValueKind::Integer:
      value = ReadInt64(info.Min, info.Max);
      break;
    case TFDValueKind::Float:
      value = ReadDouble();
      break;
    case TFDValueKind::Bcd:
      value = TBcd{ScaledInteger(ScanNumber(), 4, true)};
      break;
    case TFDValueKind::DateTime:
    case TFDValueKind::Date:
    case TFDValueKind::Time:
      value = ReadDateTime(info.Kind);
      break;
    case TFDValueKind::String:
      value.emplace<QString>(ReadQString());
      break;
    case TFDValueKind::Blob:
      value.emplace<QByteArray>(ReadBlob());
      break;
    }
  }

  // ---- document structure ----

  void ReadFDBS(TFDDocument &doc)
  {
    ParseObject([&](std::string_view key) {
      if (key != "Manager")
        SkipValue();
      else if (!TakeNull())
        ReadManager(doc);
    });
  }

  void ReadManager(TFDDocument &doc)
  {
    ParseObject([&](std::string_view key) {
      if (TakeNull())
        return;
      if (key == "TableList")
        ParseArray([&] {
          doc.Tables.emplace_back();
          if (!TakeNull())
            ReadTable(doc.Tables.back());
        });
      else if (key == "UpdatesJournal")
        ReadJournal(doc);
      else
        SkipValue();
    });
  }

  void ReadJournal(TFDDocument &doc)
  {
    ParseObject([&](std::string_view key) {
      if (key != "Changes") {
        SkipValue();
        return;
      }
      if (TakeNull())
        return;
      ParseArray([&] {
        TFDChange &change = doc.Changes.emplace_back();
        if (TakeNull())
          return;
        ParseObject([&](std::string_view k) {
          if (k == "TabID")
            change.TabID = ReadInt();
          else if (k == "RowID")
            change.RowID = ReadInt();
          else if (k == "ChangeNumber")
            change.ChangeNumber = ReadInt();
          else
            SkipValue();
        });
      });
    });
  }

  void ReadTable(TFDTable &table)
  {
    bool sawColumns = false;
    const char *deferredRows = nullptr;
    std::vector<TColumnInfo> infos;
    ParseObject([&](std::string_view key) {
      if (key == "Name")
        table.Name = ReadText();
      else if (key == "SourceName")
        table.SourceName = ReadText();
      else if (key == "SourceID")
        table.SourceID = ReadInt();
      else if (key == "TabID")
        table.TabID = ReadInt();
      else if (key == "ColumnList") {
        if (sawColumns)
          Fail("a second ColumnList");
        sawColumns = true;
        if (!TakeNull())
          ParseArray([&] {
            TFDColumn &column = table.Columns.emplace_back();
            if (!TakeNull())
              ReadColumn(column);
          });
        infos = ColumnInfos(table.Columns);
      } else if (key == "RowList") {
        if (!table.Columns.empty()) {
          table.Rows.clear();
          deferredRows = nullptr;
          ReadRows(table, infos);
        } else {
          // Rows before their columns, or rows of a table that lists none: come back to them once
          // the columns are known.
          SkipWs();
          deferredRows = FPos;
          SkipValue();
        }
      } else {
        SkipValue();
      }
    });
    if (deferredRows) {
      const char *resume = FPos;
      if (table.Columns.empty()) {
        FPos = deferredRows;
        InferColumns(table);
        infos = ColumnInfos(table.Columns);
      }
      FPos = deferredRows;
      table.Rows.clear();
      ReadRows(table, infos);
      FPos = resume;
    }
  }

  // What the values of one key have shown so far; the numbers widen in this order.
  enum class TSeen { Nothing, Boolean, Integer, Bcd, Float, String };

  // The columns of a table sent without them are the keys of its rows' values, in order of first
  // appearance (a key repeated within one value object stands for that many columns of its name;
  // keys that differ only in case are one column, named as it first appeared),
  // each typed by its values: dates and blobs stay text, for the memory table to convert by its
  // design. Integers that fit 64 bits give Int64, decimals with up to 4 places FmtBCD, other numbers
  // Double.
  void InferColumns(TFDTable &table)
  {
    std::vector<TSeen> seen;
    std::unordered_map<std::string, std::vector<size_t>> byName; // key -> its columns in order
    std::unordered_map<std::string, size_t> used;                // within one value object
    if (TakeNull())
      return;
    ParseArray([&] {
      if (TakeNull())
        return;
      ParseObject([&](std::string_view rowKey) {
        if (rowKey != "Original" && rowKey != "Current") {
          SkipValue();
          return;
        }
        if (TakeNull())
          return;
        used.clear();
        ParseObject([&](std::string_view key) {
          // Names match without regard to case, as the memory table matches them to its fields.
          // (Copied: the key may live in the scratch buffer that reading the value reuses.)
          const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
          const std::string folded = name.toCaseFolded().toStdString();
          std::vector<size_t> &columns = byName[folded];
          size_t &n = used[folded];
          if (n == columns.size()) {
            columns.push_back(table.Columns.size());
            TFDColumn &c = table.Columns.emplace_back();
            c.Name = name;
            c.Inferred = true;
            seen.push_back(TSeen::Nothing);
          }
          const size_t i = columns[n++];
          FColumn = &table.Columns[i];
          seen[i] = Widen(seen[i], SeenValue());
          FColumn = nullptr;
        });
      });
    });
    for (size_t i = 0; i < seen.size(); ++i) {
      static constexpr std::array<const char *, 6> names{"WideString", "Boolean", "Int64",
                                                         "FmtBCD",     "Double",  "WideString"};
      table.Columns[i].DataType = QString::fromLatin1(names[size_t(seen[i])]);
    }
  }

  TSeen SeenValue()
  {
    switch (Peek()) {
    case 'n':
      TakeNull();
      return TSeen::Nothing;
    case 't':
    case 'f':
      ReadBool();
      return TSeen::Boolean;
    case '"':
      ReadRawString();
      return TSeen::String;
    case '{':
    case '[':
      FailValue("a value expected, not an object or array");
    default: {
      const TNumber n = ScanNumber();
      qint64 v;
      if (TryScaledInteger(n, 0, false, v) == TScaled::Ok)
        return TSeen::Integer;
      if (TryScaledInteger(n, 4, false, v) == TScaled::Ok)
        return TSeen::Bcd;
      return TSeen::Float;
    }
    }
  }

  TSeen Widen(TSeen was, TSeen now)
  {
    const auto number = [](TSeen k) { return k == TSeen::Integer || k == TSeen::Bcd || k == TSeen::Float; };
    if (was == TSeen::Nothing || was == now)
      return now;
    if (now == TSeen::Nothing)
      return was;
    if (number(was) && number(now))
      return std::max(was, now);
    const auto what = [&](TSeen k) {
      return k == TSeen::Boolean ? "true or false" : k == TSeen::String ? "a text" : "a number";
    };
    FailValue(QStringLiteral("values of different kinds: %1 and %2")
                  .arg(QLatin1String(what(was)), QLatin1String(what(now))));
  }

  std::vector<TColumnInfo> ColumnInfos(const std::vector<TFDColumn> &columns)
  {
    std::vector<TColumnInfo> infos;
    infos.reserve(columns.size());
    for (const TFDColumn &c : columns) {
      const TKindName *k = FindKind(c.DataType);
      if (!k)
        Fail(QStringLiteral("column \"%1\" has an unsupported DataType \"%2\"").arg(c.Name, c.DataType));
      const QByteArray name = c.Name.toUtf8();
      const bool plain = std::none_of(name.begin(), name.end(), [](char ch) {
        return ch == '"' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20;
      });
      infos.push_back({name, k->Kind, k->Min, k->Max, plain});
    }
    return infos;
  }

  void ReadColumn(TFDColumn &column)
  {
    ParseObject([&](std::string_view key) {
      if (key == "Name")
        column.Name = ReadText();
      else if (key == "SourceName")
        column.SourceName = ReadText();
      else if (key == "SourceID")
        column.SourceID = ReadInt();
      else if (key == "DataType")
        column.DataType = ReadText();
      else if (key == "Precision")
        column.Precision = ReadInt();
      else if (key == "Scale")
        column.Scale = ReadInt();
      else if (key == "Size")
        column.Size = ReadInt();
      else if (key == "AutoIncrementSeed")
        column.AutoIncrementSeed = ReadInt();
      else if (key == "AutoIncrementStep")
        column.AutoIncrementStep = ReadInt();
      else if (key == "OriginTabName")
        column.OriginTabName = ReadText();
      else if (key == "OriginColName")
        column.OriginColName = ReadText();
      else if (key == "SourcePrecision")
        column.SourcePrecision = ReadInt();
      else if (key == "SourceScale")
        column.SourceScale = ReadInt();
      else if (key == "SourceSize")
        column.SourceSize = ReadInt();
      else {
        for (size_t i = 0; i < FlagNames.size(); ++i)
          if (key == FlagNames[i]) {
            if (ReadBool())
              column.Flags |= 1u << i;
            else
              column.Flags &= ~(1u << i);
            return;
          }
        SkipValue();
      }
    });
  }

  void ReadRows(TFDTable &table, const std::vector<TColumnInfo> &infos)
  {
    if (TakeNull())
      return;
    // A rough count from the bytes left saves the regrowth of large tables; what is left over is
    // given back below so that many small tables cannot pile up reserved rows.
    table.Rows.reserve(size_t(FEnd - FPos) / (64 + 16 * infos.size()) + 1);
    ParseArray([&] {
      TFDRow &row = table.Rows.emplace_back();
      if (TakeNull())
        return;
      ParseObject([&](std::string_view key) {
        if (key == "RowID") {
          row.RowID = ReadInt();
        } else if (key == "RowState") {
          const QString state = ReadText();
          if (state.isEmpty() || state == u"Unchanged")
            row.RowState = TFDRowState::Unchanged;
          else if (state == u"Inserted")
            row.RowState = TFDRowState::Inserted;
          else if (state == u"Modified")
            row.RowState = TFDRowState::Modified;
          else if (state == u"Deleted")
            row.RowState = TFDRowState::Deleted;
          else
            Fail(QStringLiteral("unknown RowState \"%1\"").arg(state));
        } else if (key == "Original") {
          row.HasOriginal = ReadValues(table, infos, row.Original);
        } else if (key == "Current") {
          row.HasCurrent = ReadValues(table, infos, row.Current);
        } else {
          SkipValue();
        }
      });
    });
    if (table.Rows.capacity() > 2 * table.Rows.size() + 16)
      table.Rows.shrink_to_fit();
  }

  // Values come in column order, so the search starts after the last match: the expected column is
  // found at once, and columns of the same name take their values in turn.
  int FindColumn(std::string_view key, const std::vector<TColumnInfo> &infos, const TFDTable &table,
                 size_t &hint)
  {
    const size_t n = infos.size();
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (hint + k) % n;
      const QByteArray &name = infos[i].NameUtf8;
      if (size_t(name.size()) == key.size() && std::memcmp(name.constData(), key.data(), key.size()) == 0) {
        hint = i + 1;
        return int(i);
      }
    }
    const QString text = QString::fromUtf8(key.data(), qsizetype(key.size()));
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (hint + k) % n;
      if (table.Columns[i].Name.compare(text, Qt::CaseInsensitive) == 0) {
        hint = i + 1;
        return int(i);
      }
    }
    return -1;
  }

  // Reads a value object into values (aligned with the columns); false when it was null.
  bool ReadValues(const TFDTable &table, const std::vector<TColumnInfo> &infos, std::vector<TFDValue> &values)
  {
    values.assign(infos.size(), TFDValue());
    if (TakeNull())
      return false;
    size_t hint = 0;
    ParseMembers('{', '}', [&] {
      if (Peek() != '"')
        Fail("a key expected");
      int i = TakeExpectedKey(infos, hint);
      if (i < 0) {
        const std::string_view key = ReadRawString();
        i = FindColumn(key, infos, table, hint);
      }
      Expect(':');
      if (i < 0) {
        SkipValue();
        return;
      }
      FColumn = &table.Columns[size_t(i)];
      ReadValue(infos[size_t(i)], values[size_t(i)]);
      FColumn = nullptr;
    });
    return true;
  }

  // The key at FPos when it is, byte for byte, the name of the column expected next (the usual case:
  // values come in column order): taken without scanning it as a string. -1 (nothing taken) otherwise.
  int TakeExpectedKey(const std::vector<TColumnInfo> &infos, size_t &hint)
  {
    if (infos.empty())
      return -1;
    const size_t i = hint % infos.size();
    const QByteArray &name = infos[i].NameUtf8;
    const size_t length = size_t(name.size());
    if (!infos[i].PlainName || size_t(FEnd - FPos) < length + 2 || FPos[length + 1] != '"' ||
        std::memcmp(FPos + 1, name.constData(), length) != 0)
      return -1;
    FPos += length + 2;
    hint = i + 1;
    return int(i);
  }
};

// ---- the writer ----

// The writer's output: a great many appends of a few bytes, each a compare and a copy (QByteArray's
// own append takes its general insert path every time).
class TOutBuffer {
public:
  // Writes into the given bytes' memory, when no one else holds them.
  void Adopt(QByteArray memory)
  {
    if (FSize != 0 || !memory.isDetached() || memory.capacity() <= FBytes.size())
      return;
    FBytes = std::move(memory);
    FBytes.resize(FBytes.capacity());
    FData = FBytes.data();
  }
  void reserve(qsizetype capacity)
  {
    if (capacity > FBytes.size())
      SetCapacity(capacity);
  }
  void append(char c)
  {
    if (FSize == FBytes.size())
      Grow(1);
    FData[FSize++] = c;
  }
  void append(const char *s, qsizetype n)
  {
    if (FBytes.size() - FSize < n)
      Grow(n);
    std::memcpy(FData + FSize, s, size_t(n));
    FSize += n;
  }
  qsizetype size() const { return FSize; }
  void resize(qsizetype n)
  {
    if (n > FBytes.size())
      Grow(n - FSize);
    FSize = n;
  }
  char *data() { return FData; }
  QByteArray Take()
  {
    FBytes.truncate(FSize);
    FData = nullptr;
    FSize = 0;
    return std::move(FBytes);
  }

private:
  void Grow(qsizetype more) { SetCapacity(std::max(FBytes.size() * 2, FSize + more + 256)); }
  void SetCapacity(qsizetype capacity)
  {
    FBytes.resize(capacity); // bytes past FSize are not written yet
    FData = FBytes.data();
  }

  QByteArray FBytes; // its size is the capacity
  char *FData = nullptr;
  qsizetype FSize = 0;
};

class TWriter {
public:
  explicit TWriter(QByteArray memory = QByteArray()) { FOut.Adopt(std::move(memory)); }

  QByteArray Write(const TFDDocument &doc)
  {
    qsizetype estimate = 256;
    for (const TFDTable &t : doc.Tables) {
      estimate += 256 + qsizetype(t.Columns.size()) * 160 + qsizetype(t.Rows.size() * t.Columns.size()) * 24;
      for (const TFDRow &row : t.Rows)
        for (const std::vector<TFDValue> *values : {&row.Original, &row.Current})
          for (const TFDValue &v : *values)
            if (const auto *blob = std::get_if<QByteArray>(&v))
              estimate += 2 * blob->size();
    }
    FOut.reserve(estimate);
    Raw("{\"FDBS\":{\"Version\":15,\"Manager\":{\"UpdatesRegistry\":true,\"TableList\":[");
    for (size_t i = 0; i < doc.Tables.size(); ++i) {
      if (i)
        FOut.append(',');
      WriteTable(doc.Tables[i]);
    }
    Raw("],\"RelationList\":[],\"UpdatesJournal\":{\"Changes\":[");
    for (size_t i = 0; i < doc.Changes.size(); ++i) {
      const TFDChange &c = doc.Changes[i];
      if (i)
        FOut.append(',');
      Raw("{\"TabID\":");
      Int(c.TabID);
      Raw(",\"RowID\":");
      Int(c.RowID);
      Raw(",\"ChangeNumber\":");
      Int(c.ChangeNumber);
      FOut.append('}');
    }
    Raw("]}}}}");
    return FOut.Take();
  }

private:
  TOutBuffer FOut;

  void Raw(std::string_view s) { FOut.append(s.data(), qsizetype(s.size())); }

  // Starts a key inside an object that already has a first member.
  void Key(std::string_view name)
  {
    FOut.append(",\"", 2);
    Raw(name);
    FOut.append("\":", 2);
  }

  void Int(qint64 v)
  {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    FOut.append(buf, r.ptr - buf);
  }

  void IntIfSet(std::string_view name, int v)
  {
    if (v != 0) {
      Key(name);
      Int(v);
    }
  }

  void TextIfSet(std::string_view name, const QString &v)
  {
    if (!v.isEmpty()) {
      Key(name);
      String(v);
    }
  }

  static char HexUpper(unsigned v) { return "0123456789ABCDEF"[v & 0xF]; }

  // Characters of the basic plane as UTF-8; those outside it (and stray surrogates) as \u escapes.
  void String(QStringView s)
  {
    // Room for the longest form (every unit a \uXXXX escape) at once, then one pass writes in place:
    // most texts are short runs of printable ASCII.
    const qsizetype at = FOut.size();
    FOut.resize(at + 2 + s.size() * 6);
    char *const begin = FOut.data() + at;
    char *dst = begin;
    *dst++ = '"';
    const auto escapeUnit = [&dst](char16_t u) {
      *dst++ = '\\';
      *dst++ = 'u';
      *dst++ = HexUpper(u >> 12);
      *dst++ = HexUpper(u >> 8);
      *dst++ = HexUpper(u >> 4);
      *dst++ = HexUpper(u);
    };
    const auto escaped = [&dst](char c) {
      *dst++ = '\\';
      *dst++ = c;
    };
    for (const char16_t u : std::u16string_view(s.utf16(), size_t(s.size()))) {
      if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
        *dst++ = char(u);
        continue;
      }
      if (u < 0x80) {
        switch (u) {
        case '"':
          escaped('"');
          break;
        case '\\':
          escaped('\\');
          break;
        case '\b':
          escaped('b');
          break;
        case '\f':
          escaped('f');
          break;
        case '\n':
          escaped('n');
          break;
        case '\r':
          escaped('r');
          break;
        case '\t':
          escaped('t');
          break;
        default:
          escapeUnit(u);
        }
      } else if (u < 0x800) {
        *dst++ = char(0xC0 | (u >> 6));
        *dst++ = char(0x80 | (u & 0x3F));
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        escapeUnit(u);
      } else {
        *dst++ = char(0xE0 | (u >> 12));
        *dst++ = char(0x80 | ((u >> 6) & 0x3F));
        *dst++ = char(0x80 | (u & 0x3F));
      }
    }
    *dst++ = '"';
    FOut.resize(at + (dst - begin));
  }

  void Bcd(TBcd v)
  {
    quint64 m = v.Scaled < 0 ? quint64(0) - quint64(v.Scaled) : quint64(v.Scaled);
    if (v.Scaled < 0)
      FOut.append('-');
    Int(qint64(m / 10000)); // at most 922337203685477
    unsigned frac = unsigned(m % 10000);
    if (frac == 0)
      return;
    char digits[5] = {'.', char('0' + frac / 1000), char('0' + frac / 100 % 10), char('0' + frac / 10 % 10),
                      char('0' + frac % 10)};
    int len = 5;
    while (digits[len - 1] == '0')
      --len;
    FOut.append(digits, len);
  }

  void Double(double v)
  {
    if (!std::isfinite(v))
      throw EFDJsonError(QStringLiteral("Cannot write a float that is not finite"));
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    FOut.append(buf, r.ptr - buf);
  }

  void Digits(unsigned v, int count)
  {
    char buf[4];
    for (int i = count - 1; i >= 0; --i) {
      buf[i] = char('0' + v % 10);
      v /= 10;
    }
    FOut.append(buf, count);
  }

  void TimeOfDay(qint64 ms)
  {
    Digits(unsigned(ms / TDateTime::MsPerHour), 2);
    Digits(unsigned(ms / TDateTime::MsPerMinute % 60), 2);
    Digits(unsigned(ms / TDateTime::MsPerSecond % 60), 2);
    if (ms % 1000 != 0) {
      FOut.append('.');
      Digits(unsigned(ms % 1000), 3);
    }
  }

  void DateTime(TDateTime v, TFDValueKind kind)
  {
    FOut.append('"');
    if (kind == TFDValueKind::Time) {
      TimeOfDay(v.TimeOfDayMs());
    } else {
      const TDateTime::TCivil c = v.Civil();
      if (c.Year < 1 || c.Year > 9999)
        throw EFDJsonError(
            QStringLiteral("Cannot write the date-time %1: the year is out of range").arg(v.Ms()));
      Digits(unsigned(c.Year), 4);
      Digits(c.Month, 2);
      Digits(c.Day, 2);
      // A Date keeps a time of day that it should not have rather than lose it.
      if (kind != TFDValueKind::Date || v.TimeOfDayMs() != 0) {
        FOut.append('T');
        TimeOfDay(v.TimeOfDayMs());
      }
    }
    FOut.append('"');
  }

  void Blob(const QByteArray &b)
  {
    const qsizetype at = FOut.size();
    FOut.resize(at + 2 + b.size() * 2);
    char *dst = FOut.data() + at;
    *dst++ = '"';
    for (const char c : b) {
      std::memcpy(dst, &HexPairs[2 * size_t(static_cast<unsigned char>(c))], 2);
      dst += 2;
    }
    *dst = '"';
  }

  void Value(const TFDValue &v, TFDValueKind kind)
  {
    switch (v.index()) {
    case 1:
      Raw(std::get<bool>(v) ? "true" : "false");
      break;
    case 2:
      Int(std::get<qint64>(v));
      break;
    case 3:
      Double(std::get<double>(v));
      break;
    case 4:
      Bcd(std::get<TBcd>(v));
      break;
    case 5:
      DateTime(std::get<TDateTime>(v), kind);
      break;
    case 6:
      String(std::get<QString>(v));
      break;
    case 7:
      Blob(std::get<QByteArray>(v));
      break;
    default:
      break;
    }
  }

  void WriteColumn(const TFDColumn &c)
  {
    Raw("{\"class\":\"Column\"");
    TextIfSet("Name", c.Name);
    TextIfSet("SourceName", c.SourceName);
    IntIfSet("SourceID", c.SourceID);
    TextIfSet("DataType", c.DataType);
    IntIfSet("Precision", c.Precision);
    IntIfSet("Scale", c.Scale);
    IntIfSet("Size", c.Size);
    for (size_t i = 0; i < FlagNames.size(); ++i) {
      if (i == 16) {
        IntIfSet("AutoIncrementSeed", c.AutoIncrementSeed);
        IntIfSet("AutoIncrementStep", c.AutoIncrementStep);
      }
      if (c.Flags & (1u << i)) {
        Key(FlagNames[i]);
        Raw("true");
      }
    }
    TextIfSet("OriginTabName", c.OriginTabName);
    TextIfSet("OriginColName", c.OriginColName);
    IntIfSet("SourcePrecision", c.SourcePrecision);
    IntIfSet("SourceScale", c.SourceScale);
    IntIfSet("SourceSize", c.SourceSize);
    FOut.append('}');
  }

  void WriteValues(const TFDTable &t, const std::vector<TFDValueKind> &kinds,
                   const std::vector<TFDValue> &values)
  {
    FOut.append('{');
    bool first = true;
    const size_t n = std::min(values.size(), t.Columns.size());
    for (size_t i = 0; i < n; ++i) {
      if (values[i].index() == 0)
        continue;
      if (!first)
        FOut.append(',');
      first = false;
      String(t.Columns[i].Name);
      FOut.append(':');
      Value(values[i], kinds[i]);
    }
    FOut.append('}');
  }

  void WriteTable(const TFDTable &t)
  {
    Raw("{\"class\":\"Table\"");
    TextIfSet("Name", t.Name);
    TextIfSet("SourceName", t.SourceName);
    IntIfSet("SourceID", t.SourceID);
    Key("TabID");
    Int(t.TabID);
    Raw(",\"EnforceConstraints\":false,\"MinimumCapacity\":50,\"ColumnList\":[");
    std::vector<TFDValueKind> kinds;
    kinds.reserve(t.Columns.size());
    for (size_t i = 0; i < t.Columns.size(); ++i) {
      if (i)
        FOut.append(',');
      WriteColumn(t.Columns[i]);
      const TKindName *k = FindKind(t.Columns[i].DataType);
      kinds.push_back(k ? k->Kind : TFDValueKind::DateTime);
    }
    Raw("],\"ConstraintList\":[],\"ViewList\":[],\"RowList\":[");
    for (size_t i = 0; i < t.Rows.size(); ++i) {
      const TFDRow &r = t.Rows[i];
      if (i)
        FOut.append(',');
      Raw("{\"RowID\":");
      Int(r.RowID);
      switch (r.RowState) {
      case TFDRowState::Unchanged:
        break;
      case TFDRowState::Inserted:
        Raw(",\"RowState\":\"Inserted\"");
        break;
      case TFDRowState::Modified:
        Raw(",\"RowState\":\"Modified\"");
        break;
      case TFDRowState::Deleted:
        Raw(",\"RowState\":\"Deleted\"");
        break;
      }
      if (r.HasOriginal) {
        Key("Original");
        WriteValues(t, kinds, r.Original);
      }
      if (r.HasCurrent) {
        Key("Current");
        WriteValues(t, kinds, r.Current);
      }
      FOut.append('}');
    }
    Raw("]}");
  }
};

} // namespace

TFDValueKind FDValueKindOf(QStringView dataType)
{
  if (const TKindName *k = FindKind(dataType))
    return k->Kind;
  throw EFDJsonError(QStringLiteral("Unsupported DataType \"%1\"").arg(dataType));
}

int TFDTable::ColumnIndex(QStringView name) const
{
  for (size_t i = 0; i < Columns.size(); ++i)
    if (QStringView(Columns[i].Name).compare(name, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

const TFDTable *TFDDocument::FindTable(QStringView name) const
{
  for (const TFDTable &t : Tables)
    if (t.Name == name)
      return &t;
  return nullptr;
}

TFDDocument FDJsonRead(QByteArrayView bytes)
{
  return TReader(bytes).Read();
}

bool FDJsonParseDateTime(QStringView text, TDateTime &out)
{
  if (text.size() > 19)
    return false;
  std::string s;
  for (const QChar c : text) {
    if (c.unicode() > 0x7F)
      return false;
    s.push_back(char(c.unicode()));
  }
  qint64 ms = ParseTimeOfDay(s);
  if (ms < 0 && !ParseDateTimeText(s, ms))
    return false;
  out = TDateTime::FromMs(ms);
  return true;
}

bool TextToDateTime(const QString &text, TDateTime &out)
{
  const QString s = text.trimmed();
  // The wire's own date and date-time forms, which a table read without its column list keeps as
  // text; a bare time of day is no date.
  if (s.size() >= 8 && std::all_of(s.begin(), s.begin() + 8, [](QChar c) { return c >= u'0' && c <= u'9'; }))
    return FDJsonParseDateTime(s, out);
  static const QStringList formats = {
      QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
      QStringLiteral("yyyy-MM-dd HH:mm"),        QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"),
      QStringLiteral("yyyy-MM-ddTHH:mm:ss"),     QStringLiteral("yyyy-MM-dd"),
  };
  for (const QString &f : formats) {
    const QDateTime dt = QDateTime::fromString(s, f);
    if (dt.isValid()) {
      out = TDateTime::FromQDate(dt.date(), dt.time());
      return true;
    }
    // a local time that does not exist (clock change) still has a valid date and time
    if (f.size() > 10) {
      const int sep = f.indexOf(QLatin1Char('H')) - 1;
      const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
      const QTime t = QTime::fromString(s.mid(11), f.mid(sep + 1));
      if (d.isValid() && t.isValid() && s.size() > 10 && s[10] == f[sep]) {
        out = TDateTime::FromQDate(d, t);
        return true;
      }
    }
  }
  return false;
}

QByteArray FDJsonWrite(const TFDDocument &document, QByteArray memory)
{
  return TWriter(std::move(memory)).Write(document);
}

void SetFDColumnType(TFDColumn &column, TFDColumnType type, int size)
{
  switch (type) {
  case TFDColumnType::Int32:
    column.DataType = QStringLiteral("Int32");
    break;
  case TFDColumnType::Int64:
    column.DataType = QStringLiteral("Int64");
    break;
  case TFDColumnType::Double:
    column.DataType = QStringLiteral("Double");
    break;
  case TFDColumnType::BCD:
    column.DataType = QStringLiteral("BCD");
    column.Precision = 18;
    column.Scale = 4;
    column.SourcePrecision = 18;
    column.SourceScale = 4;
    break;
  case TFDColumnType::Boolean:
    column.DataType = QStringLiteral("Boolean");
    break;
  case TFDColumnType::WideString:
    column.DataType = QStringLiteral("WideString");
    column.Size = size;
    column.SourceSize = size;
    break;
  case TFDColumnType::WideMemo:
    column.DataType = QStringLiteral("WideMemo");
    column.Flags |= cfBlobData;
    break;
  case TFDColumnType::DateTime:
    column.DataType = QStringLiteral("DateTime");
    break;
  case TFDColumnType::DateTimeStamp:
    column.DataType = QStringLiteral("DateTimeStamp");
    break;
  case TFDColumnType::Blob:
    column.DataType = QStringLiteral("Blob");
    column.Flags |= cfBlobData;
    break;
  }
}
