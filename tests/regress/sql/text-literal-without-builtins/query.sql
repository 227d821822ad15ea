DATALOG SCHEMA r(a);
-- -O0 refuses built-ins; an equality with a text needs none, and takes
-- both spellings of the text
SELECT a FROM r WHERE a = 'ab';
