DATALOG SCHEMA emp(ename, edept), dept(dname, floor);
SELECT ename FROM emp
WHERE d.dname = edept;
