#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "FieldValue.h"

// A table filter: terms `Field op literal` joined by AND. One form for filter texts and for code
// that selects rows, so that saving and restoring the text gives back exactly the same filter.
//
// Text syntax: `STATUS = 'I' AND COST_CENTER_ID = 7`, `Additional=0`, `EmpName = 'O''Brien'`,
// `TIME_CLOCK_DATE = '2026-12-14'`. Field names without regard to case; operators = <> < <= > >=;
// AND without regard to case; literals are numbers (sign, decimals, exponent), quoted text with ''
// for an apostrophe, True/False, NULL. A quoted literal compared with a date-time field is a date in
// the form 'yyyy-mm-dd' or 'yyyy-mm-dd hh:nn[:ss[.zzz]]'; with a Boolean field 'T'/'F'.
// Comparisons follow SQL: a NULL stored value passes no term (except `= NULL`, `<> NULL`).
// Text compares case-sensitively; numbers by value; date-times to the millisecond.

enum class TFilterOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

struct TFilterTerm {
  QString FieldName;
  TFilterOp Op = TFilterOp::Equal;
  TFDValue Value; // NULL tests for NULL

  TFilterTerm() = default;
  TFilterTerm(QString fieldName, TFilterOp op, TFDValue value)
      : FieldName(std::move(fieldName)), Op(op), Value(std::move(value))
  {
  }
};

// The literal as filter text: numbers in C form, text quoted with doubled apostrophes, Booleans
// True/False, date-times 'yyyy-mm-dd' at midnight else 'yyyy-mm-dd hh:nn:ss.zzz', NULL as NULL.
QString FilterLiteral(const TFDValue &value);
// Joins the terms as text: `A = 1 AND B <> 'x'`.
QString FilterText(const std::vector<TFilterTerm> &terms);

// A parsed filter bound to a table's fields. Built once; evaluated on stored rows.
class TDataFilter {
public:
  // How the filter finds a field: its index and type; returns false when there is no such field.
  using TFieldResolver = std::function<bool(const QString &name, int &index, TFieldType &type)>;

  TDataFilter() = default; // empty: passes every row

  // Parses a text. Throws Exception naming the position and the problem (unknown field, bad literal,
  // missing operator...). An empty or blank text gives the empty filter.
  static TDataFilter Parse(const QString &text, const TFieldResolver &resolve);
  // Binds structured terms; the text is FilterText(terms). Throws like Parse.
  static TDataFilter FromTerms(const std::vector<TFilterTerm> &terms, const TFieldResolver &resolve);

  bool IsEmpty() const { return FTerms.empty(); }
  // The text exactly as given to Parse (or built by FromTerms).
  const QString &Text() const { return FText; }

  // values: a stored row, indexed like the table's fields.
  bool Matches(const std::vector<TFDValue> &values) const;

  // The `field = value` terms with a value other than NULL, as (field index, literal): a row must
  // hold an equal value to pass. Lets the table pick candidate rows by a hash of one field.
  std::vector<std::pair<int, TFDValue>> EqualityTerms() const;

private:
  struct TBoundTerm {
    int FieldIndex = -1;
    TFilterOp Op = TFilterOp::Equal;
    TFDValue Value;
  };
  static TBoundTerm Bind(const QString &name, TFilterOp op, const TFDValue &literal, bool quoted,
                         const TFieldResolver &resolve);

  QString FText;
  std::vector<TBoundTerm> FTerms;
};
