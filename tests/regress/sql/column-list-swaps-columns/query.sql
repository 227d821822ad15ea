DATALOG SCHEMA r(ra, rb);
-- the column list renames r's columns by position for the statement:
-- x.rb is r's first column, y.ra its second
SELECT x.rb FROM r x(rb, ra) WHERE x.rb = 'a'
UNION SELECT rb FROM r y(rb, ra) WHERE y.ra = 'd';
