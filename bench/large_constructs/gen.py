#!/usr/bin/env python3
"""Programs made of one large construct, written as rule files.

    gen.py FAMILY SIZE > file.lp

Families:
  body       one ground rule whose body has SIZE atoms, half of them facts
  body_var   one rule with the variable X in a body of SIZE atoms, all facts
  body_chain one rule whose body chains SIZE atoms over SIZE + 1 variables
             a(X0,X1), a(X1,X2), ...
  body_cmp   one rule with SIZE atoms a(Xi) and the comparisons Xi <= Xi+1
  head       one disjunctive fact of SIZE atoms
  token      one fact whose constant is SIZE letters long
  body_eq    one rule with SIZE atoms a(Xi), a(f(Xi,Xi+1)) and the equalities
             X0 = 0, X1 = X0, ... (each binds the next variable once the one
             before is replaced by its value)
  body_bi    one rule with SIZE atoms a(Xi,Yi) and the comparisons Xi < Yi,
             each absorbed by its own atom
  head_var   one disjunctive rule h0(X) v ... v hSIZE(X) :- q(X).
  safe_rev   one rule whose SIZE built-ins bind a chain of variables, written
             last first: X1 = X0 + 1 comes after X2 = X1 + 1
  rules      SIZE rules for one predicate p(X) :- ai(X).
  preds      a chain of SIZE predicates pi(X) :- pi-1(X), each its own component
  cycle      one component: a cycle of SIZE predicates
  facts      SIZE facts a(i, i+1).
  term       one fact holding a term nested SIZE deep, f(f(...f(0)...))
  list       one fact holding a list of SIZE elements
  weak       SIZE weak constraints over one choice
  aggset     one aggregate whose conjunction has SIZE atoms
  constr     SIZE constraints, each with a comparison
  query      one query of SIZE atoms ai(Xi) and comparisons Xi <= Xi+50
             (run with -brave)
  magic_chain one rule p(X0,XSIZE) :- e(XSIZE-1,XSIZE), ..., e(X0,X1) and the
             query p(1,Y)? (run with -brave): the Magic Sets adornment
             takes the body back to front
  objects    SIZE objects, each with a fact and a rule of its own predicates
  obj_chain  SIZE objects, each inheriting from the one before and adding a rule
"""
import sys


def main():
    family, size = sys.argv[1], int(sys.argv[2])
    out = []
    if family == "body":
        out.append("p :- " + ", ".join(f"a{i}" for i in range(size)) + ".")
        out.append(" ".join(f"a{i}." for i in range(0, size, 2)))
    elif family == "body_var":
        out.append("p(X) :- q(X), " + ", ".join(f"a{i}(X)" for i in range(size)) + ".")
        out.append("q(1). " + " ".join(f"a{i}(1)." for i in range(size)))
    elif family == "body_chain":
        out.append("p :- " + ", ".join(f"a(X{i},X{i + 1})" for i in range(size)) + ".")
        out.append("a(1,1). a(2,2).")
    elif family == "body_cmp":
        out.append("p :- " + ", ".join(f"a(X{i})" for i in range(size)) + ", " +
                   ", ".join(f"X{i} <= X{i + 1}" for i in range(size - 1)) + ".")
        out.append("a(1).")
    elif family == "head":
        out.append(" v ".join(f"h{i}" for i in range(size)) + ".")
    elif family == "token":
        out.append("p(" + "a" * size + ").")
    elif family == "body_eq":
        half = size // 2
        out.append(f"p(X{half - 1}) :- " + ", ".join(f"a(X{i}), a(f(X{i},X{i + 1}))" for i in range(half - 1)) +
                   ", X0 = 0, " + ", ".join(f"X{i} = X{i - 1}" for i in range(1, half)) + ".")
        out.append("a(0). a(f(0,0)).")
    elif family == "body_bi":
        out.append("p :- " + ", ".join(f"a(X{i},Y{i})" for i in range(size)) + ", " +
                   ", ".join(f"X{i} < Y{i}" for i in range(size)) + ".")
        out.append("a(1,2).")
    elif family == "head_var":
        out.append(" v ".join(f"h{i}(X)" for i in range(size)) + " :- q(X).")
        out.append("q(1).")
    elif family == "safe_rev":
        out.append("#maxint = " + str(size + 10) + ".")
        out.append("p(X" + str(size) + ") :- q(X0), " +
                   ", ".join(f"X{i + 1} = X{i} + 1" for i in reversed(range(size))) + ".")
        out.append("q(1).")
    elif family == "rules":
        out.extend(f"p(X) :- a{i}(X)." for i in range(size))
        out.append(" ".join(f"a{i}({i})." for i in range(size)))
    elif family == "preds":
        out.append("p0(1).")
        out.extend(f"p{i}(X) :- p{i - 1}(X)." for i in range(1, size))
    elif family == "cycle":
        out.append("p0(1).")
        out.extend(f"p{(i + 1) % size}(X) :- p{i}(X)." for i in range(size))
    elif family == "facts":
        out.extend(f"a({i},{i + 1})." for i in range(size))
    elif family == "term":
        out.append("p(" + "f(" * size + "0" + ")" * size + ").")
    elif family == "list":
        out.append("p([" + ",".join(str(i) for i in range(size)) + "]).")
    elif family == "weak":
        out.append("a v b.")
        out.extend(f":~ a. [{i % 7 + 1}:{i % 3 + 1}]" for i in range(size))
    elif family == "aggset":
        out.append("p :- #count{X : " + ", ".join(f"a{i}(X)" for i in range(size)) + "} > 0.")
        out.append(" ".join(f"a{i}(1)." for i in range(size)))
    elif family == "constr":
        out.append("a(1). a(2).")
        out.extend(f":- a(X), X > {i + 2}." for i in range(size))
    elif family == "query":
        out.append(" ".join(f"a{i}({i % 7})." for i in range(size)))
        out.append(", ".join(f"a{i}(X{i})" for i in range(size)) + ", " +
                   ", ".join(f"X{i} <= X{i + 50}" for i in range(0, size - 50, 50)) + "?")
    elif family == "magic_chain":
        out.append("e(1,2). e(2,3).")
        out.append(f"p(X0,X{size}) :- " + ", ".join(f"e(X{i},X{i + 1})" for i in reversed(range(size))) + ".")
        out.append("p(1,Y)?")
    elif family == "objects":
        out.extend(f"o{i} {{ p{i}(1). q{i}(X) :- p{i}(X). }}" for i in range(size))
    elif family == "obj_chain":
        out.append("o0 { p(1). }")
        out.extend(f"o{i} : o{i - 1} {{ q{i}(X) :- p(X). }}" for i in range(1, size))
    else:
        sys.exit(f"unknown family {family}")
    print("\n".join(out))


if __name__ == "__main__":
    main()
