DATALOG SCHEMA emp(ename, edept), dept(dname, floor);
SELECT ename FROM emp, dept WHERE edept = dname;
