// Compiling expression text: the lexer, the matching pass that pairs
// groups and names functions and tables, and the parser that emits the
// nodes in prefix order for the evaluator.
#include "objects/expr_lang.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace objects
{
namespace
{

// Deeper nesting than any expression a box can hold; it keeps the parser
// and the evaluator, which recurse once per level, inside their stack.
constexpr int kMaxDepth = 512;

// Expression text becomes a prefix node array in three passes over one token vector: lexing,
// matching of groups and names, and a recursive parse that splits each range at its weakest
// operator. The passes must run in that order, because the parser relies on the group links and
// resolved names that matching leaves in the tokens. Inlet types are recorded in the caller's
// state while lexing, and the nodes are copied there once all passes have succeeded. The first
// error is posted and ends the compile. The printing code at the end serves both finished nodes
// and diagnostics on token ranges.
t_atom_long prec(t_atom_long op)
{
    // For example, * is 0xc0014 and gives 12, + is 0xb0011 and gives 11, so * binds tighter.
    return op >> 16;
}

bool is_op(const t_exnode &n, t_atom_long op)
{
    return n.type == EX_OP && n.v.i == op;
}

// Holds the working data of one compile. Tokens of type EX_NAME own a malloc'd string, and the
// output holds copies of tokens that own nothing. tokens_ must not grow once matching has begun,
// since groups then store pointers into it.
class Compiler
{
  public:
    Compiler(t_object *x, t_exstate *st) : x_(x), st_(st) {}
    ~Compiler()
    {
        // Names remain here when a pass fails early. Matching changes a token's type when it frees
        // the name, so no string is freed twice.
        for (t_exnode &t : tokens_)
            if (t.type == EX_NAME)
                std::free(t.v.name);
    }

    bool lex(const char *text);
    bool match();
    bool parse();
    std::vector<t_exnode> &output() { return out_; }

  private:
    // With arg, fmt needs exactly one %s. Without it, fmt is posted as plain text and its percent
    // signs mean nothing.
    bool fail(const char *fmt, const char *arg = nullptr)
    {
        if (arg)
            object_error(x_, fmt, arg);
        else
            object_error(x_, "%s", fmt);
        return false;
    }
    bool number(const char *&p);
    bool inlet(const char *&p, t_exnode &tok);
    bool gettoken(const char *&p, t_exnode &tok);
    bool match_group(size_t &i, t_atom_long closer, int depth);
    size_t unit_end(size_t i, size_t e);
    bool level(size_t b, size_t e, int depth, bool in_args);
    bool single(size_t b, size_t e, int depth, bool in_args);
    bool arguments(size_t b, size_t e, const t_exfunc *fn, int depth);
    void print_range(size_t b, size_t e);
    void emit(const t_exnode &n) { out_.push_back(n); }
    // Valid only for an EX_PAREN or EX_BRACKET token, where matching has set the close pointer.
    size_t close_of(size_t i) const { return size_t(tokens_[i].v.close - tokens_.data()); }

    t_object *x_;
    t_exstate *st_;
    std::vector<t_exnode> tokens_;
    std::vector<t_exnode> out_;
};

// Reads an unsigned literal at p and pushes its token; a leading minus is a separate operator
// token. On success p stands behind the literal.
bool Compiler::number(const char *&p)
{
    const char *start = p;
    char buf[1024];
    size_t n = 0;
    t_exnode tok{};
    auto put = [&](char c) {
        // One byte stays reserved for the terminator, so a literal of up to 1023 digits fits and a
        // longer one is a syntax error.
        if (n + 1 >= sizeof buf)
            return false;
        buf[n++] = c;
        return true;
    };
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        // The dot is let into the loop only to be rejected: 0x1.8 is an error instead of being
        // read as 0x1 followed by .8.
        while (std::isxdigit(static_cast<unsigned char>(*p)) || *p == '.') {
            if (*p == '.' || !put(*p))
                return fail("expr: syntax error %s", start);
            ++p;
        }
        buf[n] = 0;
        tok.type = EX_INT;
        // Parsing unsigned lets all 64 bits be written, so 0xffffffffffffffff becomes -1. A bare
        // 0x counts as 0.
        tok.v.i = t_atom_long(std::strtoull(n ? buf : "0", nullptr, 16));
        tokens_.push_back(tok);
        return true;
    }
    bool point = false;
    // Hexadecimal letters are accepted by the condition so that the body can refuse them.
    // Otherwise 12ab would split into the number 12 and the name ab.
    while (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' ||
           (std::isxdigit(static_cast<unsigned char>(*p)))) {
        if (*p == '.') {
            if (point)
                return fail("expr: syntax error %s", start);
            point = true;
        } else if (!std::isdigit(static_cast<unsigned char>(*p))) {
            return fail("expr: syntax error %s", start); // hexadecimal letters, and so exponents
        }
        if (!put(*p))
            return fail("expr: syntax error %s", start);
        ++p;
    }
    buf[n] = 0;
    // The dot alone decides the type: 2 is an integer, 2. is a float.
    if (point) {
        tok.type = EX_FLOAT;
        tok.v.f = std::strtod(buf, nullptr);
    } else {
        tok.type = EX_INT;
        // Base 10 is fixed, so 010 is ten, not octal. Values beyond the range are clamped by
        // strtoll.
        tok.v.i = std::strtoll(buf, nullptr, 10);
    }
    tokens_.push_back(tok);
    return true;
}

// Reads $ followed by a type letter and a number from 1 to 9, and records the type for that inlet
// in the state.
bool Compiler::inlet(const char *&p, t_exnode &tok)
{
    const char *start = p;
    ++p; // the dollar
    // Lowercasing makes $I1 the same as $i1.
    const char c = char(std::tolower(static_cast<unsigned char>(*p)));
    t_atom_long type = 0;
    if (c == 'i')
        type = EX_IINLET;
    else if (c == 'f')
        type = EX_FINLET;
    else if (c == 's')
        type = EX_SINLET;
    else if (c == '~')
        type = EX_SIGINLET;
    if (!type)
        return fail("syntax error %s", start);
    ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return fail("syntax error %s", start);
    long long n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Growth stops once n reaches 1000, so a long run of digits cannot overflow, and the value
        // still fails the range test below.
        if (n < 1000)
            n = n * 10 + (*p - '0');
        ++p;
    }
    if (*p == '.')
        return fail("syntax error %s", start);
    if (n == 0 || n >= 10)
        return fail("inlet out of range: %s", start);
    // Users count inlets from 1 and the arrays from 0: $f3 becomes index 2.
    const int k = int(n - 1);
    // An inlet may be used many times, but with one type: $i1 + $f1 is refused. This works because
    // ex_new clears the types before each compile.
    if (st_->inlettype[k] && st_->inlettype[k] != type)
        return fail("inlets can only have one type: %s", start);
    st_->inlettype[k] = type;
    tok.type = type;
    tok.v.i = k;
    return true;
}

// Reads one token that is neither a number nor a quoted symbol; lex() handles those itself. A name
// token leaves here with a string the caller must store or free.
bool Compiler::gettoken(const char *&p, t_exnode &tok)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    tok = t_exnode{};
    if (!*p) {
        tok.type = EX_END;
        return true;
    }
    // Sets the code and moves p past the operator, so a wrong length would skip or repeat
    // characters.
    auto op = [&](t_atom_long code, int len) {
        tok.type = EX_OP;
        tok.v.i = code;
        p += len;
        return true;
    };
    switch (*p) {
    case '%':
        return op(OP_MOD, 1);
    case '(':
        return op(OP_LPAREN, 1);
    case ')':
        return op(OP_RPAREN, 1);
    case '*':
        return op(OP_MUL, 1);
    case '+':
        return op(OP_ADD, 1);
    case ',':
        return op(OP_COMMA, 1);
    case '-':
        // Subtraction and negation cannot be told apart here; match() decides from the token
        // before.
        return op(OP_SUB, 1);
    case '/':
        return op(OP_DIV, 1);
    case '[':
        return op(OP_LBRACKET, 1);
    case ']':
        return op(OP_RBRACKET, 1);
    case '^':
        return op(OP_BXOR, 1);
    case '~':
        return op(OP_NOT, 1);
    case '!':
        // The second character is tested first, so a != b is one comparison, not ! followed by =.
        // The other two-character operators follow the same pattern.
        return p[1] == '=' ? op(OP_NE, 2) : op(OP_LNOT, 1);
    case '&':
        return p[1] == '&' ? op(OP_LAND, 2) : op(OP_BAND, 1);
    case '|':
        return p[1] == '|' ? op(OP_LOR, 2) : op(OP_BOR, 1);
    case '<':
        return p[1] == '=' ? op(OP_LE, 2) : p[1] == '<' ? op(OP_SL, 2) : op(OP_LT, 1);
    case '>':
        return p[1] == '=' ? op(OP_GE, 2) : p[1] == '>' ? op(OP_SR, 2) : op(OP_GT, 1);
    case '=':
        if (p[1] == '=')
            return op(OP_EQ, 2);
        return fail(" =");
    case ';':
        return fail("expr: ';' not implemented\n");
    case '$':
        return inlet(p, tok);
    default:
        break;
    }
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isalpha(c) || c == '_' || c == '#') {
        const char *start = p;
        while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '#')
            ++p;
        tok.type = EX_NAME;
        // The copy is owned by the token from here on.
        tok.v.name = strndup(start, size_t(p - start));
        if (!tok.v.name)
            return fail("out of memory");
        return true;
    }
    return fail("syntax error %s", p);
}

bool Compiler::lex(const char *text)
{
    if (!text || !*text)
        return fail("missing an expression");
    const char *p = text;
    // This is just initial capacity. Growing while lexing is harmless because nothing points into
    // the vector yet.
    tokens_.reserve(200);
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.') {
            if (!number(p))
                return false;
            continue;
        }
        // A quoted symbol holds exactly one token, either a name or a $s inlet. "foo" works, while
        // "foo bar" fails because the closing quote does not follow foo.
        if (*p == '"') {
            const char *start = p;
            ++p;
            if (!*p || *p == '"')
                return fail("empty symbol: %s", start);
            t_exnode tok;
            if (!gettoken(p, tok))
                return false;
            if (tok.type == EX_NAME) {
                // The name becomes a symbol at once and its string is freed, so this token owns
                // nothing.
                t_symbol *s = gensym(tok.v.name);
                std::free(tok.v.name);
                tok.type = EX_SYM;
                tok.v.s = s;
            } else if (tok.type == EX_SINLET) {
                // Only the token is retyped; the inlet stays recorded as EX_SINLET. The same inlet
                // can therefore be used quoted and as a table name.
                tok.type = EX_QUOTED_SINLET;
            } else {
                return fail("bad symbol name: %s", start);
            }
            if (*p != '"')
                return fail("missing '\"'");
            ++p;
            tokens_.push_back(tok);
            continue;
        }
        t_exnode tok;
        if (!gettoken(p, tok))
            return false;
        // The end token is stored too. Later passes stop at it, and it makes looking one token
        // ahead valid from any token before it.
        tokens_.push_back(tok);
        if (tok.type == EX_END)
            return true;
    }
}

// On entry i is the opening token, and on success it is left on the matching closer, so the
// caller's own increment moves past the group.
bool Compiler::match_group(size_t &i, t_atom_long closer, int depth)
{
    if (depth > kMaxDepth)
        return fail("expression nested too deeply");
    const size_t open = i++;
    while (tokens_[i].type != EX_END) {
        t_exnode &t = tokens_[i];
        if (t.type == EX_OP && (t.v.i == OP_RPAREN || t.v.i == OP_RBRACKET)) {
            // The first closer met at this depth has to be the right kind, so (1] fails here.
            if (t.v.i != closer)
                return fail("parenthesis or brackets not matched");
            // Only the opener is retyped; the closer remains an operator token. The parser jumps
            // over it with the stored pointer.
            tokens_[open].type = closer == OP_RPAREN ? EX_PAREN : EX_BRACKET;
            tokens_[open].v.close = &t;
            return true;
        }
        if (t.type == EX_OP && (t.v.i == OP_LPAREN || t.v.i == OP_LBRACKET)) {
            if (!match_group(i, t.v.i == OP_LPAREN ? OP_RPAREN : OP_RBRACKET, depth + 1))
                return false;
        }
        ++i;
    }
    return fail("open %s not matched", closer == OP_RPAREN ? "parenthesis" : "bracket");
}

bool Compiler::match()
{
    // This loop must come before the group loop: it recognizes calls, tables and signs by
    // parentheses and brackets that are still plain operator tokens.
    for (size_t i = 0; tokens_[i].type != EX_END; ++i) {
        t_exnode &t = tokens_[i];
        const t_exnode &next = tokens_[i + 1];
        if (t.type == EX_NAME) {
            // What follows a name decides its meaning: ( makes it a function, [ a table. A name
            // followed by anything else is an error.
            if (is_op(next, OP_LPAREN)) {
                const t_exfunc *f = g_ex_funcs;
                while (f->name && std::strcmp(f->name, t.v.name) != 0)
                    ++f;
                if (!f->name)
                    return fail("function %s not found", t.v.name);
                // The string is freed and the type changed together. Leaving EX_NAME in place
                // would make the destructor free it again.
                std::free(t.v.name);
                t.type = EX_FUNC;
                t.v.fn = f;
            } else if (is_op(next, OP_LBRACKET)) {
                t_symbol *s = gensym(t.v.name);
                std::free(t.v.name);
                t.type = EX_TABLE;
                t.v.s = s;
            } else {
                return fail("bad string \"%s\"", t.v.name);
            }
        } else if (t.type == EX_OP && t.v.i == OP_SUB) {
            // A minus is a sign at the start or after an operator other than a closer. In 3 - -2
            // the second one becomes OP_NEG, while in (3) - 2 the minus stays a subtraction.
            // Commas and opening parentheses count as operators, so min(-1, -2) works.
            const bool after_op =
                i == 0 || (tokens_[i - 1].type == EX_OP && !is_op(tokens_[i - 1], OP_RPAREN) &&
                           !is_op(tokens_[i - 1], OP_RBRACKET));
            if (after_op)
                t.v.i = OP_NEG;
        }
    }
    for (size_t i = 0; tokens_[i].type != EX_END; ++i) {
        const t_exnode &t = tokens_[i];
        if (t.type == EX_OP && (t.v.i == OP_LPAREN || t.v.i == OP_LBRACKET)) {
            // Handles a whole outermost group with everything nested in it, and leaves i on its
            // closer.
            if (!match_group(i, t.v.i == OP_LPAREN ? OP_RPAREN : OP_RBRACKET, 0))
                return false;
        } else if (t.type == EX_OP && (t.v.i == OP_RPAREN || t.v.i == OP_RBRACKET)) {
            // Closers that belong to a group were consumed above, so one met here has no opener.
            return fail("parenthesis or brackets not matched");
        }
    }
    return true;
}

// The end of the operand unit at i: a group, a call or a table reference
// counts as one operand.
size_t Compiler::unit_end(size_t i, size_t e)
{
    const t_exnode &t = tokens_[i];
    if (t.type == EX_PAREN || t.type == EX_BRACKET)
        return close_of(i) + 1;
    // A function, table or $s inlet takes its group along. In sin(1)+2 the unit at 0 ends at 4,
    // which is the index of the plus.
    if ((t.type == EX_FUNC || t.type == EX_TABLE || t.type == EX_SINLET) && i + 1 < e &&
        (tokens_[i + 1].type == EX_PAREN || tokens_[i + 1].type == EX_BRACKET))
        return close_of(i + 1) + 1;
    return i + 1;
}

void Compiler::print_range(size_t b, size_t e)
{
    // A copy is printed so that the end node can be added without touching the tokens. Its group
    // pointers still refer to tokens_, but ex_print does not follow them.
    std::vector<t_exnode> copy(tokens_.begin() + long(b), tokens_.begin() + long(e));
    copy.push_back(t_exnode{});
    for (t_exnode &n : copy)
        if (n.type == EX_NAME)
            n.type = EX_END; // names are gone after the matching pass; never print freed text
    ex_print(x_, copy.data());
}

// Parses the range between a call's parentheses, emitting each argument as a complete
// subexpression, one after another.
bool Compiler::arguments(size_t b, size_t e, const t_exfunc *fn, int depth)
{
    long count = 0;
    size_t start = b;
    if (b == e)
        return fail("missing argument");
    // Stepping by units hides commas inside nested calls: min(1, max(2, 3)) shows one comma at
    // this level. The extra round at i == e closes the last argument.
    for (size_t i = b; i <= e; i = (i < e ? unit_end(i, e) : e + 1)) {
        if (i == e || is_op(tokens_[i], OP_COMMA)) {
            // Nothing stands before this comma, as in min(,1).
            if (i == start)
                return fail("illegal comma");
            if (!level(start, i, depth + 1, true))
                return false;
            ++count;
            start = i + 1;
            if (i == e)
                break;
            // A comma right before the closing parenthesis, as in min(1,), leaves no last
            // argument.
            if (start == e)
                return fail("illegal comma");
        }
    }
    // The evaluator reads exactly argc subexpressions without checking where they end, so a wrong
    // count must not get past this point.
    if (count != fn->argc) {
        object_error(x_, "function \"%s\" needs %ld arguments", fn->name, fn->argc);
        return false;
    }
    return true;
}

// A level that is one operand unit.
bool Compiler::single(size_t b, size_t e, int depth, bool in_args)
{
    const t_exnode &t = tokens_[b];
    switch (t.type) {
    case EX_INT:
    case EX_FLOAT:
    case EX_IINLET:
    case EX_FINLET:
    case EX_SIGINLET:
        emit(t);
        return true;
    case EX_SYM:
    case EX_QUOTED_SINLET:
        // Symbols are accepted as function arguments, so size("foo") compiles and a plain "foo"
        // does not.
        if (!in_args)
            return fail("symbols allowed for functions only");
        emit(t);
        return true;
    case EX_PAREN:
    case EX_BRACKET:
        // The closer directly follows the opener, so there is nothing to parse.
        if (close_of(b) == b + 1) {
            object_error(x_, "empty \"%s\"", t.type == EX_PAREN ? "()" : "[]");
            return false;
        }
        // Grouping emits no node, as prefix order already expresses it. The argument flag is
        // dropped, so size(("foo")) is refused.
        return level(b + 1, close_of(b), depth + 1, false);
    case EX_TABLE:
    case EX_SINLET:
        if (b + 1 >= e || tokens_[b + 1].type != EX_BRACKET)
            return fail("tables need left bracket");
        emit(t);
        // The bracket group follows the table node as its index expression, which is where the
        // evaluator looks for it.
        return single(b + 1, e, depth + 1, false);
    case EX_FUNC:
        if (b + 1 >= e || tokens_[b + 1].type != EX_PAREN)
            return fail("ex_parse: no parenthesis\n");
        emit(t);
        // The function node goes out first, followed by its arguments, with the parentheses left
        // behind.
        return arguments(b + 2, close_of(b + 1), t.v.fn, depth);
    default:
        return fail("missing operand");
    }
}

// Emits the range from b up to e as one prefix subexpression. It picks the operator to apply last,
// emits it, and then recurses into what lies on either side.
bool Compiler::level(size_t b, size_t e, int depth, bool in_args)
{
    if (depth > kMaxDepth)
        return fail("expression nested too deeply");
    if (b >= e)
        return fail("missing operand");
    // The operator of lowest precedence, the last among equals, and the
    // operand units of this level.
    size_t chosen = e, units = 0, ops = 0;
    for (size_t i = b; i < e; i = unit_end(i, e)) {
        const t_exnode &t = tokens_[i];
        if (t.type == EX_OP) {
            ++ops;
            // Arguments are split at their commas before they reach this point, so one found here
            // stands outside an argument list.
            if (t.v.i == OP_COMMA) {
                print_range(b, e);
                return fail("illegal comma");
            }
            // The <= takes the last of equal operators, which makes them group to the left: 8-3-2
            // splits at the second minus into 8-3 and 2, giving 3. In 2+3*4 the plus (11) wins
            // over the star (12), so the output is + 2 * 3 4.
            if (chosen == e || prec(t.v.i) <= prec(tokens_[chosen].v.i))
                chosen = i;
        } else {
            ++units;
        }
    }
    if (ops == 0) {
        // Two operands with nothing between them, as in 3 4.
        if (units > 1) {
            print_range(b, e);
            return fail("missing operation");
        }
        return single(b, e, depth, in_args);
    }
    // Exactly an operator and one operand: the operator must come first and be unary.
    if (ops == 1 && units == 1) {
        const bool first = tokens_[b].type == EX_OP;
        const size_t opi = first ? b : chosen;
        // Here the operand comes first, as in 3-, so the right side is missing.
        if (!first) {
            print_range(b, e);
            return fail("ex_parse: unary operator should be first");
        }
        // The unary operators have precedence 13. This turns away input such as *3 or +3.
        if (prec(tokens_[opi].v.i) != 13) {
            print_range(b, e);
            return fail("not a unary operator");
        }
    }
    const t_exnode &op = tokens_[chosen];
    emit(op);
    // A unary operator at the start has a single operand, the rest of the range. For -2+3 the plus
    // is chosen instead, and the sign is handled when the left part is parsed.
    if (prec(op.v.i) == 13 && chosen == b)
        return level(b + 1, e, depth + 1, in_args);
    // The left operand must be emitted before the right, since the evaluator reads them in that
    // order.
    if (!level(b, chosen, depth + 1, in_args))
        return false;
    return level(chosen + 1, e, depth + 1, in_args);
}

bool Compiler::parse()
{
    // The end token is kept out of the range, because the parser would count it as an operand.
    size_t e = 0;
    while (tokens_[e].type != EX_END)
        ++e;
    if (!level(0, e, 0, false))
        return false;
    // A value-initialized node has type 0, which is EX_END, and so ends the output for the
    // evaluator and the printer.
    out_.push_back(t_exnode{});
    return true;
}

const char *op_text(t_atom_long op)
{
    switch (op) {
    case OP_SEMI:
        return ";";
    case OP_COMMA:
        return ",";
    case OP_LOR:
        return "||";
    case OP_LAND:
        return "&&";
    case OP_BOR:
        return "|";
    case OP_BXOR:
        return "^";
    case OP_BAND:
        return "&";
    case OP_NE:
        return "!=";
    case OP_EQ:
        return "==";
    case OP_GE:
        return ">=";
    case OP_GT:
        return ">";
    case OP_LE:
        return "<=";
    case OP_LT:
        return "<";
    case OP_SR:
        return ">>";
    case OP_SL:
        return "<<";
    case OP_SUB:
    // Subtraction and negation look the same in printed nodes; the number of operands tells them
    // apart.
    case OP_NEG:
        return "-";
    case OP_ADD:
        return "+";
    case OP_MOD:
        return "%";
    case OP_DIV:
        return "/";
    case OP_MUL:
        return "*";
    case OP_NOT:
        return "~";
    case OP_LNOT:
        return "!";
    case OP_RBRACKET:
        return "]";
    case OP_LBRACKET:
        return "[";
    case OP_RPAREN:
        return ")";
    case OP_LPAREN:
        return "(";
    default:
        // Null marks an unknown code, which ex_print reports instead of printing.
        return nullptr;
    }
}

} // namespace

// Replaces whatever st held before. After a failure the old nodes are gone and nodes is null,
// while inlet types read before the error stay recorded. The current inlet values are not touched.
int ex_new(t_object *x, const char *text, t_exstate *st)
{
    ex_free(st);
    // Types left from an earlier expression would make inlet() refuse a variable whose type has
    // changed.
    for (t_atom_long &t : st->inlettype)
        t = 0;
    Compiler c(x, st);
    // The short circuit matters: each pass depends on the one before it having succeeded.
    if (!c.lex(text) || !c.match() || !c.parse())
        return 1;
    std::vector<t_exnode> &out = c.output();
    // The output vector dies with the compiler object, so the nodes, end node included, are copied
    // into a block that st owns until ex_free.
    st->nodes = static_cast<t_exnode *>(sysmem_newptr(long(sizeof(t_exnode) * out.size())));
    if (!st->nodes) {
        object_error(x, "out of memory");
        return 1;
    }
    // A bytewise copy is enough, because emitted nodes refer to symbols and function rows and not
    // into the token vector.
    std::memcpy(static_cast<void *>(st->nodes), out.data(), sizeof(t_exnode) * out.size());
    return 0;
}

void ex_free(t_exstate *st)
{
    if (st->nodes)
        sysmem_freeptr(st->nodes);
    // Clearing the pointer makes a second ex_free do nothing and lets ex_new start with one.
    st->nodes = nullptr;
}

void ex_print(t_object *x, const t_exnode *nodes)
{
    std::string line;
    char buf[64];
    // Accepts a null array as well as an empty one, and otherwise needs an EX_END node to stop.
    for (const t_exnode *n = nodes; n && n->type != EX_END; ++n) {
        switch (n->type) {
        case EX_INT:
            std::snprintf(buf, sizeof buf, "%lld ", static_cast<long long>(n->v.i));
            line += buf;
            break;
        case EX_FLOAT:
            std::snprintf(buf, sizeof buf, "%f ", n->v.f);
            line += buf;
            break;
        case EX_OP:
            if (const char *t = op_text(n->v.i)) {
                line += t;
                line += ' ';
            } else {
                // An unknown operator is reported by itself, and the rest of the line is still
                // built.
                object_error(x, "ex_print: bad op 0x%lx", static_cast<unsigned long>(n->v.i));
            }
            break;
        case EX_TABLE:
            line += std::string(n->v.s->name) + " ";
            break;
        case EX_FUNC:
            line += std::string(n->v.fn->name) + " ";
            break;
        case EX_SYM:
            line += std::string("\"") + n->v.s->name + "\" ";
            break;
        case EX_PAREN:
            // Group nodes occur only when a token range is printed; compiled output has none.
            // Their closers are operator tokens and print through op_text.
            line += "( ";
            break;
        case EX_BRACKET:
            line += "[ ";
            break;
        case EX_IINLET:
        case EX_FINLET:
        case EX_SINLET:
        case EX_QUOTED_SINLET:
        case EX_SIGINLET: {
            // Quoted and plain symbol inlets both print as $s, and the stored index goes back to
            // counting from 1, so index 0 of an integer inlet prints as $i1.
            const char *k = n->type == EX_IINLET     ? "i"
                            : n->type == EX_FINLET   ? "f"
                            : n->type == EX_SIGINLET ? "~"
                                                     : "s";
            std::snprintf(buf, sizeof buf, "$%s%lld ", k, static_cast<long long>(n->v.i + 1));
            line += buf;
            break;
        }
        default:
            object_error(x, "ex_print: bad type 0x%lx", static_cast<unsigned long>(n->type));
            break;
        }
    }
    // The line is collected first so that the expression appears as one message, and nothing is
    // posted when there is no text.
    if (!line.empty())
        object_post(x, "%s", line.c_str());
}

} // namespace objects
