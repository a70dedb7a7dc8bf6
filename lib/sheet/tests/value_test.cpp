// Values: coercions to number and text, the comparison order and its sorting
// companion, exact equality, array_to_value and the diagnostic text.
#include "sheet/value/value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

#include "sheet/formula/syntax_tree.h"
#include "sheet/value/eval_state.h"
#include "sheet/value/number_locale.h"

namespace zorv::sheet {
namespace {

Value num(double x) { return Value::number(x); }
Value txt(std::string_view s) { return Value::text(s); }

TEST(ValueToNumber, ReadsTextsAsTheDecimalGrammarSays) {
    struct Case {
        std::string_view text;
        std::optional<double> expected;  // nothing: #VALUE!
    };
    const Case cases[] = {
        {" 12.5 ", 12.5}, {"50%", 0.5},   {"50 %", 0.5},  {"%", std::nullopt}, {"", std::nullopt},
        {"   ", std::nullopt}, {"1e3", 1000}, {"-.5", -0.5}, {"+3", 3}, {"1E-2", 0.01},
        {"1e", std::nullopt}, {"1.2.3", std::nullopt}, {"0x10", std::nullopt}, {"1 000", std::nullopt},
        {"\u00A012\u2003", 12}, {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0},
        {"INF", HUGE_VAL}, {"-Infinity", -HUGE_VAL}, {".", std::nullopt}, {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        auto r = value_to_number(txt(c.text));
        if (!c.expected) {
            ASSERT_FALSE(r.ok()) << c.text;
            EXPECT_EQ(r.error(), CellError::Value) << c.text;
        } else {
            ASSERT_TRUE(r.ok()) << c.text;
            EXPECT_DOUBLE_EQ(r.value(), *c.expected) << c.text;
        }
    }
    auto nan = value_to_number(txt("nan"));
    ASSERT_TRUE(nan.ok());
    EXPECT_TRUE(std::isnan(nan.value()));
}

TEST(ValueToNumber, OtherKinds) {
    EXPECT_EQ(value_to_number(Value::boolean(true)).value(), 1);
    EXPECT_EQ(value_to_number(Value::boolean(false)).value(), 0);
    EXPECT_EQ(value_to_number(Value{}).value(), 0);
    EXPECT_EQ(value_to_number(Value::error(CellError::Na)).error(), CellError::Na);
    EXPECT_EQ(value_to_number(Value::array(Matrix::filled(2, 2, num(1)))).error(), CellError::Value);
    EXPECT_EQ(value_to_number(Value::lambda(std::make_shared<Lambda>())).error(), CellError::Value);
}

// Runs on a fresh thread so the thread-local locale starts absent.
template <typename F>
void on_fresh_thread(F f) {
    std::thread t(f);
    t.join();
}

TEST(ValueToNumber, LocaleReadersOnlyAfterAnEvaluationCopiedALocale) {
    on_fresh_thread([] {
        EXPECT_EQ(value_to_number(txt("1,000")).error(), CellError::Value);
        {
            EvalScopeGuard scope(nullptr, 0, 0, 0, number_locale_dot(), false);
        }
        // The locale stays after the scope closes.
        auto r = value_to_number(txt("1,000"));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), 1000);
        auto date = value_to_number(txt("January 15 2024"));
        ASSERT_TRUE(date.ok());
        EXPECT_EQ(date.value(), 45306);
        EXPECT_EQ(value_to_number(txt("50 %x")).error(), CellError::Value);
    });
}

TEST(ValueToNumber, TransitionEvaluationTurnsUnreadableTextIntoZero) {
    on_fresh_thread([] {
        {
            EvalScopeGuard scope(nullptr, 0, 0, 0, number_locale_dot(), true);
            EXPECT_EQ(value_to_number(txt("abc")).value(), 0);
            EXPECT_EQ(value_to_number(txt("")).value(), 0);
            EXPECT_EQ(value_to_number(Value::error(CellError::Ref)).error(), CellError::Ref);
        }
        EXPECT_EQ(value_to_number(txt("abc")).error(), CellError::Value);
    });
}

TEST(ValueToText, Kinds) {
    EXPECT_EQ(*value_to_text(num(0.1 + 0.2)).value(), "0.3");
    EXPECT_EQ(*value_to_text(num(-2.5)).value(), "-2.5");
    EXPECT_EQ(*value_to_text(Value::boolean(false)).value(), "FALSE");
    EXPECT_EQ(*value_to_text(Value::boolean(true)).value(), "TRUE");
    EXPECT_EQ(*value_to_text(Value{}).value(), "");
    Value t = txt("shared");
    EXPECT_EQ(value_to_text(t).value().get(), t.as_shared_text().get());  // no copy
    EXPECT_EQ(value_to_text(Value::error(CellError::Div0)).error(), CellError::Div0);
    EXPECT_EQ(value_to_text(Value::array(Matrix::filled(1, 2))).error(), CellError::Value);
}

TEST(ValueCmp, OrderAcrossKinds) {
    struct Case {
        Value a, b;
        Ordering expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {num(5), txt("a"), Ordering::Less},
        {txt("a"), Value::boolean(false), Ordering::Less},
        {Value::boolean(true), Value::error(CellError::Na), Ordering::Less},
        {Value::error(CellError::Div0), Value::error(CellError::Na), Ordering::Equal},
        {txt("ABC"), txt("abc"), Ordering::Equal},
        {txt("ab"), txt("abc"), Ordering::Less},
        {txt("\u00C4"), txt("\u00E4"), Ordering::Equal},
        {txt("a"), txt("B"), Ordering::Less},
        {Value{}, num(0), Ordering::Equal},
        {Value{}, Value::boolean(false), Ordering::Equal},
        {Value{}, Value::boolean(true), Ordering::Less},
        {Value{}, txt(""), Ordering::Equal},
        {Value{}, txt("x"), Ordering::Less},
        {txt("x"), Value{}, Ordering::Greater},
        {num(-1), Value{}, Ordering::Less},
        {Value{}, num(1), Ordering::Less},
        {Value{}, Value{}, Ordering::Equal},
        {num(nan), num(3), Ordering::Equal},
        {num(-0.0), num(0.0), Ordering::Equal},
        {Value::boolean(false), Value::boolean(true), Ordering::Less},
        {Value::array(Matrix::filled(1, 1)), Value::error(CellError::Na), Ordering::Equal},
        {Value{}, Value::error(CellError::Na), Ordering::Less},
    };
    for (const Case& c : cases) EXPECT_EQ(value_cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(TextCmpNocase, UnicodeFullLowercaseMapping) {
    EXPECT_EQ(text_cmp_nocase("\u0130", "i\u0307"), Ordering::Equal);  // İ expands to two characters
    EXPECT_EQ(text_cmp_nocase("\u0130", "i"), Ordering::Greater);      // a proper prefix orders first
    EXPECT_EQ(text_cmp_nocase("\u00C9COLE", "\u00E9cole"), Ordering::Equal);
    EXPECT_EQ(text_cmp_nocase("\u03A3", "\u03C3"), Ordering::Equal);
    EXPECT_EQ(text_cmp_nocase("z", "\u00E9"), Ordering::Less);  // by code point
    EXPECT_EQ(text_cmp_nocase("Zeta", "alpha"), Ordering::Greater);
    EXPECT_TRUE(text_eq_nocase("HeLLo", "hello"));
    EXPECT_FALSE(text_eq_nocase("hello", "hell"));
}

TEST(ValueSortLess, IsAStrictWeakOrderEvenWithNaNAndEmpty) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Value> pool = {num(nan), num(1), num(-3), Value{}, num(0), txt(""), txt("b"), txt("A"),
                               Value::boolean(false), Value::boolean(true), Value::error(CellError::Na), num(nan),
                               num(2)};
    // Irreflexive and transitive over every triple; incomparability transitive.
    for (const Value& a : pool) {
        EXPECT_FALSE(value_sort_less(a, a));
        for (const Value& b : pool)
            for (const Value& c : pool) {
                if (value_sort_less(a, b) && value_sort_less(b, c)) {
                    EXPECT_TRUE(value_sort_less(a, c));
                }
                bool ab = !value_sort_less(a, b) && !value_sort_less(b, a);
                bool bc = !value_sort_less(b, c) && !value_sort_less(c, b);
                bool ac = !value_sort_less(a, c) && !value_sort_less(c, a);
                if (ab && bc) {
                    EXPECT_TRUE(ac) << a << " " << b << " " << c;
                }
            }
    }
    std::mt19937 rng(7);
    std::vector<Value> many;
    for (int i = 0; i < 2000; ++i) many.push_back(pool[rng() % pool.size()]);
    std::sort(many.begin(), many.end(), value_sort_less);
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end(), value_sort_less));
    // NaN after every other number, before texts.
    auto first_text = std::find_if(many.begin(), many.end(), [](const Value& v) { return v.is_text(); });
    ASSERT_NE(first_text, many.begin());
    EXPECT_TRUE(std::isnan((first_text - 1)->as_number()));
}

TEST(ArrayToValue, SingleElementIsMovedOut) {
    Matrix one = Matrix::from_data(1, 1, {txt("x")});
    EXPECT_EQ(array_to_value(std::move(one)), txt("x"));
    Value two = array_to_value(Matrix::from_data(1, 2, {num(1), num(2)}));
    ASSERT_TRUE(two.is_array());
    EXPECT_EQ(two.as_array()->cols, 2u);
    // A miscounted payload never leaves shape and data disagreeing.
    EXPECT_EQ(Matrix::from_data(2, 2, {num(1)}).data.size(), 4u);
}

TEST(ValueExactEq, SameTagAndPayload) {
    EXPECT_EQ(txt("a"), txt("a"));
    EXPECT_FALSE(txt("a") == txt("A"));  // value_cmp says Equal, exact equality does not
    EXPECT_FALSE(Value{} == num(0));
    EXPECT_EQ(num(std::nan("")), num(std::nan("")));
    EXPECT_EQ(Value::array(Matrix::from_data(1, 2, {num(1), txt("b")})),
              Value::array(Matrix::from_data(1, 2, {num(1), txt("b")})));
    EXPECT_FALSE(Value::array(Matrix::from_data(1, 2, {num(1), num(2)})) ==
                 Value::array(Matrix::from_data(2, 1, {num(1), num(2)})));
    EXPECT_FALSE(Value::error(CellError::Na) == Value::error(CellError::Num));
}

TEST(ValueDebug, NamesVariantsAsTheTypesDo) {
    EXPECT_EQ(value_debug(Value{}), "Empty");
    EXPECT_EQ(value_debug(num(1)), "Number(1.0)");
    EXPECT_EQ(value_debug(num(1.5)), "Number(1.5)");
    EXPECT_EQ(value_debug(txt("a\"b")), "Text(\"a\\\"b\")");
    EXPECT_EQ(value_debug(Value::boolean(true)), "Bool(true)");
    EXPECT_EQ(value_debug(Value::error(CellError::Div0)), "Error(Div0)");
    EXPECT_EQ(value_debug(Value::array(Matrix::from_data(1, 2, {num(1), Value{}}))),
              "Array(Matrix { rows: 1, cols: 2, data: [Number(1.0), Empty] })");
    auto lambda = std::make_shared<Lambda>();
    lambda->params = {make_shared_text("x")};
    lambda->body = std::make_shared<const FormulaExpr>(expr_number(2));
    lambda->captured = {{make_shared_text("y"), num(3)}};
    EXPECT_EQ(value_debug(Value::lambda(lambda)),
              "Lambda(Lambda { params: [\"x\"], body: " + expr_debug(*lambda->body) +
                  ", captured: [(\"y\", Number(3.0))] })");
}

TEST(CellErrors, TextsNamesAndCodes) {
    const std::pair<CellError, std::string_view> table[] = {
        {CellError::Div0, "#DIV/0!"}, {CellError::Na, "#N/A"},       {CellError::Name, "#NAME?"},
        {CellError::Null, "#NULL!"},  {CellError::Num, "#NUM!"},     {CellError::Ref, "#REF!"},
        {CellError::Value, "#VALUE!"}, {CellError::Circular, "#CIRC!"}, {CellError::Spill, "#SPILL!"},
        {CellError::Calc, "#CALC!"},  {CellError::Connect, "#CONNECT!"}};
    for (auto [e, text] : table) {
        EXPECT_EQ(cell_error_text(e), text);
        EXPECT_EQ(cell_error_from_text(text), e);
    }
    EXPECT_EQ(cell_error_from_text("#n/a"), CellError::Na);
    EXPECT_FALSE(cell_error_from_text("#NA"));
    EXPECT_FALSE(cell_error_from_code(kNoCellErrorCode));
    EXPECT_EQ(cell_error_from_code(10), CellError::Connect);
}

TEST(NumberLocale, LanguageChoosesTheConvention) {
    for (std::string_view comma : {"de_DE.UTF-8", "DE", "detect", "es", "cs_CZ"})
        EXPECT_EQ(number_locale_for_language(comma), number_locale_comma()) << comma;
    for (std::string_view dot : {"C", "POSIX", "", "en_US", "d"})
        EXPECT_EQ(number_locale_for_language(dot), number_locale_dot()) << dot;
    NumberLocale comma = number_locale_comma();
    EXPECT_EQ(comma.decimal_separator, ',');
    EXPECT_EQ(comma.list_separator, ';');
    EXPECT_EQ(comma.date_order, 0);
    EXPECT_EQ(comma.currency_symbol, "\u20AC");
    EXPECT_EQ(number_locale_dot().date_order, 1);
}

}  // namespace
}  // namespace zorv::sheet
