DATALOG SCHEMA s(c);
-- the view r hides the relation r and its facts
WITH r(a) AS (SELECT c FROM s) SELECT a FROM r;
