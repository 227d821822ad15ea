DATALOG SCHEMA emp(ename, dept);
-- the imports of before.dl and after.dl may not add to the answer's predicate
SELECT ename FROM emp;
