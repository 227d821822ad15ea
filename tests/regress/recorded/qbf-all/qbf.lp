x0 v nx0.
x1 v nx1.
x2 v nx2.
x3 v nx3.
x4 v nx4.
x5 v nx5.
y0 v ny0.
y1 v ny1.
y2 v ny2.
y3 v ny3.
y4 v ny4.
y5 v ny5.
y0 :- w. ny0 :- w.
y1 :- w. ny1 :- w.
y2 :- w. ny2 :- w.
y3 :- w. ny3 :- w.
y4 :- w. ny4 :- w.
y5 :- w. ny5 :- w.
w :- nx2, ny3, nx1.
w :- ny4, ny0, x3.
w :- y0, ny3, x0.
w :- ny3, nx1, x5.
w :- y0, y4, x3.
w :- ny1, ny5, ny2.
w :- ny1, x4, x0.
w :- nx1, nx2, x4.
w :- y5, y2, ny0.
w :- x4, y3, y1.
w :- x0, ny1, x3.
w :- nx5, y2, ny5.
w :- nx2, y2, ny0.
w :- x4, y3, ny4.
w :- x3, x0, ny5.
w :- ny2, x5, y3.
w :- y3, x0, y0.
w :- y5, y2, nx2.
w :- x0, ny1, x5.
w :- ny1, x5, y0.
w :- y3, x5, y1.
w :- y2, y3, x2.
w :- nx4, nx0, nx1.
w :- nx4, x3, ny5.
w :- nx1, x2, y4.
w :- y4, nx4, ny1.
w :- nx4, ny0, nx5.
w :- y5, ny2, x3.
w :- nx3, x0, ny0.
w :- y5, ny2, y0.
:- not w.
