DATALOG SCHEMA r(ra, rb);
-- c names both columns of w: a reference to it could mean either
WITH w(c, c) AS (SELECT r.ra, r.rb FROM r) SELECT x.c FROM w x;
