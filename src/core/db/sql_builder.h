#pragma once
// A statement under construction for the named queries of this folder: SQL
// text with placeholders and the values they take, in order.
#include <memory>
#include <string>

#include "db/backend.h"
#include "db/key_order.h"
#include "db/types.h"

namespace qv::db {

class SqlBuilder {
 public:
  explicit SqlBuilder(Backend& backend) : backend_(backend), params_(backend) {}
  // Placeholder for the next parameter, which takes `value`.
  std::string P(Value value) { return params_.Add(std::move(value)); }
  // `value` as a parameter converted to the field type (the engines infer
  // nothing for a parameter that stands alone in an expression).
  std::string Typed(Value value, FieldType type);
  SqlBuilder& operator<<(const std::string& text) {
    text_ += text;
    return *this;
  }
  const std::string& text() const { return text_; }
  // Prepared and bound, ready to Step.
  std::unique_ptr<Statement> Prepare() const;
  // Runs to completion; returns the rows it produced.
  long long Exec() const;

 private:
  Backend& backend_;
  SqlParams params_;
  std::string text_;
};

// A column of the current row as a whole number; null reads as 0.
std::int64_t IntColumn(Statement& st, int column);

}  // namespace qv::db
