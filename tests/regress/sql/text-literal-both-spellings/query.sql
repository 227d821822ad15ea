DATALOG SCHEMA r(a);
-- ab and "ab" are the same text: both equal 'ab', neither is below it
SELECT a FROM r WHERE a = 'ab' EXCEPT SELECT a FROM r WHERE a < 'ab';
