DATALOG SCHEMA emp(ename, dept);
-- rules.dl, read after this file, may not add to the answer's predicate
SELECT ename FROM emp;
