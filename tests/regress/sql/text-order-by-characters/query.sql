DATALOG SCHEMA r(a);
-- texts compare by their characters: the quotes of "ab c" take no part
SELECT a FROM r WHERE a < 'ac';
