x0 v nx0.
x1 v nx1.
x2 v nx2.
x3 v nx3.
x4 v nx4.
x5 v nx5.
x6 v nx6.
x7 v nx7.
x8 v nx8.
x9 v nx9.
x10 v nx10.
x11 v nx11.
y0 v ny0.
y1 v ny1.
y2 v ny2.
y3 v ny3.
y4 v ny4.
y5 v ny5.
y6 v ny6.
y7 v ny7.
y8 v ny8.
y9 v ny9.
y10 v ny10.
y11 v ny11.
y0 :- w. ny0 :- w.
y1 :- w. ny1 :- w.
y2 :- w. ny2 :- w.
y3 :- w. ny3 :- w.
y4 :- w. ny4 :- w.
y5 :- w. ny5 :- w.
y6 :- w. ny6 :- w.
y7 :- w. ny7 :- w.
y8 :- w. ny8 :- w.
y9 :- w. ny9 :- w.
y10 :- w. ny10 :- w.
y11 :- w. ny11 :- w.
w :- nx4, ny6, nx2.
w :- ny8, ny0, x6.
w :- y1, ny7, x0.
w :- ny6, nx3, x10.
w :- y0, y9, x6.
w :- ny2, ny3, ny5.
w :- ny2, x9, x0.
w :- x3, x5, ny8.
w :- x10, y11, y10.
w :- ny9, x6, nx9.
w :- y4, ny0, y6.
w :- ny0, y1, y9.
w :- ny9, y11, nx11.
w :- nx5, y4, ny0.
w :- x9, ny10, ny7.
w :- y4, x7, x0.
w :- nx7, y0, ny4.
w :- x8, y9, ny5.
w :- y11, y4, nx4.
w :- x1, ny3, x11.
w :- ny3, x11, y1.
w :- y7, x10, y2.
w :- y5, y6, x5.
w :- nx8, x1, ny9.
w :- x8, nx7, nx3.
w :- x5, x8, y4.
w :- nx9, ny2, ny10.
w :- y0, nx10, ny1.
w :- y11, ny4, x6.
w :- nx7, x0, ny0.
w :- ny10, y4, y9.
w :- ny8, y10, ny4.
w :- y9, ny6, x10.
w :- nx4, x6, nx1.
w :- nx9, ny11, nx5.
w :- x1, y6, nx6.
w :- ny10, ny7, ny4.
w :- y6, ny9, y1.
w :- ny0, nx9, y4.
w :- nx9, nx0, x5.
w :- nx4, x10, y1.
w :- y5, x11, y9.
w :- nx2, ny11, x1.
w :- x6, x8, nx10.
w :- nx10, x3, x9.
w :- y10, y3, nx4.
w :- y1, x2, y0.
w :- x10, x3, ny7.
w :- ny5, nx7, y6.
w :- ny6, ny5, x3.
w :- x9, nx0, ny7.
w :- x1, x6, nx7.
w :- ny2, x5, ny9.
w :- y0, y5, nx9.
w :- nx6, ny8, x10.
w :- nx9, ny11, ny7.
w :- x2, nx10, ny7.
w :- ny7, ny5, ny10.
w :- nx6, x9, nx7.
w :- y2, nx2, ny8.
:- not w.
