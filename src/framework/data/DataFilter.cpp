/*
 * Reads filter text with a small lexer and a loop that takes `field op literal` terms joined by
 * AND. Each term is bound at once through Bind, which asks the resolver for the field's index and
 * type and converts the literal to suit it. FromTerms sends structured terms through the same Bind
 * after shaping their values as the lexer would produce them. FilterLiteral and FilterText write
 * the matching text. Matches then tests a stored row against every bound term.
 */
#include "DataFilter.h"

#include <QRegularExpression>

namespace {

enum class TokKind { End, Name, Op, Text, Number, And, True, False, Null };

// Pos is the 0-based index where the token starts, after skipped whitespace; error messages report
// it plus one.
struct Token {
  TokKind Kind = TokKind::End;
  QString Text;
  int Pos = 0;
};

// Example: for `A = ` the literal is sought at index 4, the end, so the message reads `Filter
// expression "A = ": value expected at position 5`.
[[noreturn]] void FilterError(const QString &text, int pos, const QString &what)
{
  throw Exception(QStringLiteral("Filter expression %1: %2 at position %3")
                      .arg(QLatin1Char('"') + text + QLatin1Char('"'), what)
                      .arg(pos + 1));
}

// Makes tokens on demand, and each Next skips whitespace first, so Parse meets errors in the order
// they occur in the text.
class Lexer {
public:
  explicit Lexer(const QString &text) : FText(text) {}

  Token Next()
  {
    const int n = int(FText.size());
    while (FPos < n && FText[FPos].isSpace())
      ++FPos;
    Token t;
    t.Pos = FPos;
    if (FPos >= n)
      return t;
    const QChar c = FText[FPos];
    // Two apostrophes in a row stand for one, so `'O''Brien'` yields O'Brien; reaching the end
    // first throws, naming where the quote opened.
    if (c == QLatin1Char('\'')) {
      QString s;
      ++FPos;
      for (;;) {
        if (FPos >= n)
          FilterError(FText, t.Pos, QStringLiteral("unterminated text"));
        if (FText[FPos] == QLatin1Char('\'')) {
          if (FPos + 1 < n && FText[FPos + 1] == QLatin1Char('\'')) {
            s += QLatin1Char('\'');
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        s += FText[FPos++];
      }
      t.Kind = TokKind::Text;
      t.Text = s;
      return t;
    }
    // Everything up to the first `]` is taken as it stands, spaces included, and is never a
    // keyword, so `[AND]` names a field; a name cannot contain `]`.
    if (c == QLatin1Char('[')) {
      const int close = FText.indexOf(QLatin1Char(']'), FPos);
      if (close < 0)
        FilterError(FText, t.Pos, QStringLiteral("unterminated field name"));
      t.Kind = TokKind::Name;
      t.Text = FText.mid(FPos + 1, close - FPos - 1);
      FPos = close + 1;
      return t;
    }
    // The keyword test ignores case, so `and`, `True` and `null` are keywords, and a field with
    // one of those names needs brackets.
    if (c.isLetter() || c == QLatin1Char('_')) {
      int e = FPos;
      while (e < n && (FText[e].isLetterOrNumber() || FText[e] == QLatin1Char('_')))
        ++e;
      t.Text = FText.mid(FPos, e - FPos);
      FPos = e;
      const QString up = t.Text.toUpper();
      t.Kind = up == QLatin1String("AND")     ? TokKind::And
               : up == QLatin1String("TRUE")  ? TokKind::True
               : up == QLatin1String("FALSE") ? TokKind::False
               : up == QLatin1String("NULL")  ? TokKind::Null
                                              : TokKind::Name;
      return t;
    }
    // A sign or point starts a number only when a digit or point follows, so `-5` is a number
    // while a lone `-` falls through to the operators and is rejected.
    if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')) &&
                        FPos + 1 < n && (FText[FPos + 1].isDigit() || FText[FPos + 1] == QLatin1Char('.')))) {
      // Anchored at the current position and greedy, so `1.5e3` is one token; for `1e` the
      // exponent does not match, leaving `1` and then a name `e`, and `..5` fails as a bad number.
      static const QRegularExpression number(QStringLiteral("[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
      const auto m = number.match(FText, FPos, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption);
      if (!m.hasMatch())
        FilterError(FText, t.Pos, QStringLiteral("bad number"));
      t.Kind = TokKind::Number;
      t.Text = m.captured(0);
      FPos += int(t.Text.size());
      return t;
    }
    // Two-character operators come before their one-character prefixes, so `<=` is not read as `<`
    // followed by `=`.
    static const char *const ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">"};
    for (const char *op : ops) {
      const QLatin1String o(op);
      if (QStringView(FText).mid(FPos).startsWith(o)) {
        t.Kind = TokKind::Op;
        t.Text = o;
        FPos += int(o.size());
        return t;
      }
    }
    FilterError(FText, t.Pos, QStringLiteral("unexpected character '%1'").arg(c));
  }

private:
  // A reference, so the text must outlive the lexer; Parse keeps both within one call.
  const QString &FText;
  int FPos = 0;
};

// Only given the text of an Op token, so the final fallback is reached for `>=` alone.
TFilterOp OpOf(const QString &op)
{
  if (op == QLatin1String("="))
    return TFilterOp::Equal;
  if (op == QLatin1String("<>") || op == QLatin1String("!="))
    return TFilterOp::NotEqual;
  if (op == QLatin1String("<"))
    return TFilterOp::Less;
  if (op == QLatin1String("<="))
    return TFilterOp::LessEqual;
  if (op == QLatin1String(">"))
    return TFilterOp::Greater;
  return TFilterOp::GreaterEqual;
}

// Both `<>` and `!=` parse to NotEqual, which is written back as `<>`.
QString OpText(TFilterOp op)
{
  switch (op) {
  case TFilterOp::Equal:
    return QStringLiteral("=");
  case TFilterOp::NotEqual:
    return QStringLiteral("<>");
  case TFilterOp::Less:
    return QStringLiteral("<");
  case TFilterOp::LessEqual:
    return QStringLiteral("<=");
  case TFilterOp::Greater:
    return QStringLiteral(">");
  case TFilterOp::GreaterEqual:
    return QStringLiteral(">=");
  }
  return QString();
}

// A number literal: integers as integers, up to 4 decimals exactly as BCD, anything else a double.
TFDValue NumberValue(const QString &text)
{
  // Examples: `7` gives qint64 7; `2.50` gives BCD 2.5; `1.23456` and `1e3` give doubles. An
  // integer too large for qint64 has no point, so it is not tried as BCD and also ends as a
  // double, as does a BCD conversion that fails.
  bool ok = false;
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
    const qint64 v = text.toLongLong(&ok);
    if (ok)
      return v;
  }
  const int point = int(text.indexOf(QLatin1Char('.')));
  if (!text.contains(QLatin1Char('e'), Qt::CaseInsensitive) && point >= 0 && text.size() - point - 1 <= 4) {
    try {
      return ConvertFieldValue(text, ftBCD);
    } catch (const EConvertError &) {
    }
  }
  return text.toDouble();
}

// Only these field types keep a number literal as it is in Bind; Boolean and date-time fields
// convert it.
bool IsNumericType(TFieldType t)
{
  return t == ftInteger || t == ftLargeint || t == ftFloat || t == ftBCD;
}

// Accepts a trimmed `yyyy-MM-dd`, alone for midnight or followed by a space or `T` and a time;
// `2026-12-14T08:30` matches through `HH:mm`. Anything else leaves `ok` false.
TDateTime ParseDateLiteral(const QString &s, bool &ok)
{
  static const char *const formats[] = {"yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss",
                                        "yyyy-MM-dd HH:mm:ss.zzz"};
  const QString t = s.trimmed();
  const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
  ok = false;
  if (!d.isValid() || t.size() < 10)
    return TDateTime();
  if (t.size() == 10) {
    ok = true;
    return TDateTime::FromQDate(d);
  }
  if (t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T'))
    return TDateTime();
  for (const char *f : formats) {
    // Dropping the `yyyy-MM-dd ` prefix of each format leaves its time part; the first format has
    // none and is skipped.
    const QString tf = QString::fromLatin1(f).mid(11);
    if (tf.isEmpty())
      continue;
    const QTime time = QTime::fromString(t.mid(11), tf);
    if (time.isValid()) {
      ok = true;
      return TDateTime::FromQDate(d, time);
    }
  }
  return TDateTime();
}

} // namespace

// Writes what the lexer reads back: apostrophes doubled, doubles with 17 significant digits so
// reparsing yields the same double, bytes as UTF-8 text, date-times in the form ParseDateLiteral
// accepts.
QString FilterLiteral(const TFDValue &value)
{
  if (std::holds_alternative<std::monostate>(value))
    return QStringLiteral("NULL");
  if (const auto *s = std::get_if<QString>(&value)) {
    QString q = *s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
  }
  if (const auto *d = std::get_if<TDateTime>(&value))
    return QLatin1Char('\'') + ValueAsString(*d) + QLatin1Char('\'');
  if (const auto *f = std::get_if<double>(&value))
    return QString::number(*f, 'g', 17);
  if (const auto *b = std::get_if<QByteArray>(&value))
    return FilterLiteral(QString::fromUtf8(*b));
  return ValueAsString(value); // integers, BCD, True/False
}

// No terms give an empty string, which Parse turns back into the empty filter.
QString FilterText(const std::vector<TFilterTerm> &terms)
{
  QStringList parts;
  for (const TFilterTerm &t : terms)
    parts << t.FieldName + QLatin1Char(' ') + OpText(t.Op) + QLatin1Char(' ') + FilterLiteral(t.Value);
  return parts.join(QStringLiteral(" AND "));
}

// NULL stays NULL and is allowed only with = or <>; quoted text against a date-time field must be
// a date literal; a number against a numeric field keeps its kind; anything else goes through
// ConvertFieldValue. Example: `COST = 7` on a Float field keeps qint64 7, `FLAG = 'T'` on a
// Boolean field becomes true.
TDataFilter::TBoundTerm TDataFilter::Bind(const QString &name, TFilterOp op, const TFDValue &literal,
                                          bool quoted, const TFieldResolver &resolve)
{
  TBoundTerm term;
  TFieldType type = ftString;
  if (!resolve(name, term.FieldIndex, type))
    throw Exception(QStringLiteral("Filter expression: field '%1' not found").arg(name));
  term.Op = op;
  if (std::holds_alternative<std::monostate>(literal)) {
    if (op != TFilterOp::Equal && op != TFilterOp::NotEqual)
      throw Exception(QStringLiteral("Filter expression: NULL can only be compared with = or <>"));
    return term;
  }
  if (type == ftDateTime && quoted) {
    bool ok = false;
    const QString s = std::holds_alternative<QString>(literal) ? std::get<QString>(literal) : QString();
    term.Value = ParseDateLiteral(s, ok);
    if (!ok)
      throw Exception(QStringLiteral("Filter expression: '%1' is not a date in the form yyyy-mm-dd "
                                     "[hh:nn[:ss[.zzz]]] for field '%2'")
                          .arg(s, name));
    return term;
  }
  // Text and Boolean literals are left to conversion, so `'7'` against an Integer field becomes 7
  // instead of text that never compares equal to a stored number.
  if (IsNumericType(type) && !std::holds_alternative<QString>(literal) &&
      !std::holds_alternative<bool>(literal)) {
    term.Value = literal; // compared by value, whatever its numeric kind
    return term;
  }
  try {
    // A size of 0 keeps text literals from being cut to the field's length.
    term.Value = ConvertFieldValue(literal, type, 0);
  } catch (const EConvertError &e) {
    throw Exception(QStringLiteral("Filter expression: %1 for field '%2'").arg(e.Message(), name));
  }
  return term;
}

// Each term is bound as soon as it is read, so an unknown field is reported before any later
// syntax error; a trailing `AND` fails with "field name expected" at the end. A blank text still
// keeps its FText.
TDataFilter TDataFilter::Parse(const QString &text, const TFieldResolver &resolve)
{
  TDataFilter filter;
  filter.FText = text;
  Lexer lexer(text);
  Token t = lexer.Next();
  if (t.Kind == TokKind::End)
    return filter;
  for (;;) {
    if (t.Kind != TokKind::Name)
      FilterError(text, t.Pos, QStringLiteral("field name expected"));
    const QString name = t.Text;
    const Token op = lexer.Next();
    if (op.Kind != TokKind::Op)
      FilterError(text, op.Pos, QStringLiteral("comparison operator expected"));
    const Token lit = lexer.Next();
    TFDValue value;
    switch (lit.Kind) {
    case TokKind::Text:
      value = lit.Text;
      break;
    case TokKind::Number:
      value = NumberValue(lit.Text);
      break;
    case TokKind::True:
      value = true;
      break;
    case TokKind::False:
      value = false;
      break;
    case TokKind::Null:
      break;
    default:
      FilterError(text, lit.Pos, QStringLiteral("value expected"));
    }
    // Only a literal written in quotes counts as quoted, so `D = 2026` on a date-time field is
    // converted as a number of days, not read as a date.
    filter.FTerms.push_back(Bind(name, OpOf(op.Text), value, lit.Kind == TokKind::Text, resolve));
    t = lexer.Next();
    if (t.Kind == TokKind::End)
      break;
    if (t.Kind != TokKind::And)
      FilterError(text, t.Pos, QStringLiteral("AND expected"));
    t = lexer.Next();
  }
  return filter;
}

TDataFilter TDataFilter::FromTerms(const std::vector<TFilterTerm> &terms, const TFieldResolver &resolve)
{
  TDataFilter filter;
  filter.FText = FilterText(terms);
  for (const TFilterTerm &t : terms) {
    TBoundTerm term;
    TFieldType type = ftString;
    if (!resolve(t.FieldName, term.FieldIndex, type))
      throw Exception(QStringLiteral("Filter expression: field '%1' not found").arg(t.FieldName));
    // the same binding as the text gives, so that the text restores this very filter
    const bool quoted =
        std::holds_alternative<QString>(t.Value) || std::holds_alternative<TDateTime>(t.Value);
    TFDValue literal = t.Value;
    if (const auto *d = std::get_if<TDateTime>(&t.Value))
      literal = ValueAsString(*d);
    else if (const auto *f = std::get_if<double>(&t.Value))
      literal = NumberValue(QString::number(*f, 'g', 17));
    filter.FTerms.push_back(Bind(t.FieldName, t.Op, literal, quoted, resolve));
  }
  return filter;
}

// The first failing term ends the test, so the empty filter matches any row. `values` is indexed
// unchecked and must cover every bound field index. A NULL literal with = passes only NULL values,
// with <> only others; a NULL value fails every other term.
bool TDataFilter::Matches(const std::vector<TFDValue> &values) const
{
  for (const TBoundTerm &t : FTerms) {
    const TFDValue &v = values[size_t(t.FieldIndex)];
    const bool isNull = std::holds_alternative<std::monostate>(v);
    if (std::holds_alternative<std::monostate>(t.Value)) {
      if (isNull != (t.Op == TFilterOp::Equal))
        return false;
      continue;
    }
    if (isNull)
      return false;
    const int c = CompareFieldValues(v, t.Value);
    bool ok = false;
    switch (t.Op) {
    case TFilterOp::Equal:
      ok = c == 0;
      break;
    case TFilterOp::NotEqual:
      ok = c != 0;
      break;
    case TFilterOp::Less:
      ok = c < 0;
      break;
    case TFilterOp::LessEqual:
      ok = c <= 0;
      break;
    case TFilterOp::Greater:
      ok = c > 0;
      break;
    case TFilterOp::GreaterEqual:
      ok = c >= 0;
      break;
    }
    if (!ok)
      return false;
  }
  return true;
}

// Terms testing for NULL are left out; each pair carries the bound, converted literal.
std::vector<std::pair<int, TFDValue>> TDataFilter::EqualityTerms() const
{
  std::vector<std::pair<int, TFDValue>> out;
  for (const TBoundTerm &t : FTerms)
    if (t.Op == TFilterOp::Equal && !std::holds_alternative<std::monostate>(t.Value))
      out.emplace_back(t.FieldIndex, t.Value);
  return out;
}
