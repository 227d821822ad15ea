DATALOG SCHEMA dept(dname, floor);
SELECT dname FROM dept
WHERE floor = 1;
