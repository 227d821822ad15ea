DATALOG SCHEMA emp(ename, edept), mgr(mname, mdept);
-- every employee but the manager of IT: INTERSECT binds more tightly than EXCEPT;
-- only the first statement is answered
SELECT ename FROM emp
EXCEPT SELECT mname FROM mgr
INTERSECT SELECT mname FROM mgr WHERE mdept = 'it';
SELECT ename FROM emp INTERSECT SELECT mname FROM mgr;
