DATALOG SCHEMA emp(ename, dept);
-- the rule before makes the answer's predicate one the query cannot define
SELECT ename FROM emp;
