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
    else:
        sys.exit(f"unknown family {family}")
    print("\n".join(out))


if __name__ == "__main__":
    main()
