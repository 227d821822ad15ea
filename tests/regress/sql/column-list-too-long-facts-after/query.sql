-- r's arity is known only after this file: the list is refused then
SELECT x.k FROM r x(k, l, m);
