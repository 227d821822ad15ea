DATALOG SCHEMA r(a, b);
-- v has no column list: it takes the arity of its select list, and its
-- rows multiply those of r
WITH v AS (SELECT x.b FROM r x) SELECT y.a FROM r y, v;
