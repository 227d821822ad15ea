DATALOG SCHEMA r(a);
-- an order comparison is a built-in, which -OGo1 refuses
SELECT a FROM r WHERE a < 'ab';
