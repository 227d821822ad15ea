x0 :- not nx0. nx0 :- not x0.
x1 :- not nx1. nx1 :- not x1.
x2 :- not nx2. nx2 :- not x2.
x3 :- not nx3. nx3 :- not x3.
x4 :- not nx4. nx4 :- not x4.
x5 :- not nx5. nx5 :- not x5.
x6 :- not nx6. nx6 :- not x6.
x7 :- not nx7. nx7 :- not x7.
x8 :- not nx8. nx8 :- not x8.
x9 :- not nx9. nx9 :- not x9.
x10 :- not nx10. nx10 :- not x10.
x11 :- not nx11. nx11 :- not x11.
x12 :- not nx12. nx12 :- not x12.
x13 :- not nx13. nx13 :- not x13.
x14 :- not nx14. nx14 :- not x14.
x15 :- not nx15. nx15 :- not x15.
x16 :- not nx16. nx16 :- not x16.
x17 :- not nx17. nx17 :- not x17.
x18 :- not nx18. nx18 :- not x18.
x19 :- not nx19. nx19 :- not x19.
x20 :- not nx20. nx20 :- not x20.
x21 :- not nx21. nx21 :- not x21.
x22 :- not nx22. nx22 :- not x22.
x23 :- not nx23. nx23 :- not x23.
x24 :- not nx24. nx24 :- not x24.
:- nx4, nx18, x24.
:- x15, nx20, nx12.
:- x12, nx13, nx19.
:- x23, x7, nx18.
:- nx0, x20, x17.
:- x13, x23, x0.
:- nx17, nx7, nx11.
:- x9, x0, x13.
:- x5, nx20, nx23.
:- x23, nx22, x16.
:- nx21, x6, nx9.
:- x16, nx12, x18.
:- nx12, x13, x21.
:- nx21, x23, nx11.
:- nx5, x16, nx12.
:- x9, nx22, nx19.
:- x16, x7, x0.
:- nx7, x12, nx16.
:- x8, x21, nx17.
:- x23, x16, nx4.
:- x1, nx15, x11.
:- nx15, x11, x13.
:- x19, x10, x14.
:- x17, x18, x5.
:- nx8, x1, nx21.
:- nx24, x8, nx7.
:- nx9, x2, nx5.
:- nx8, x20, nx22.
:- nx3, nx0, nx9.
:- x3, nx8, x23.
:- nx0, x7, nx12.
:- nx22, x16, x21.
:- nx20, x22, nx16.
:- x21, nx18, x10.
:- nx4, x6, nx1.
:- nx9, nx23, nx5.
:- x1, x18, nx6.
:- x24, nx22, nx19.
:- x6, x18, nx21.
:- x21, nx12, x9.
:- nx12, x9, x0.
:- nx18, nx4, nx10.
:- x12, x17, x11.
:- nx24, nx17, nx7.
:- nx5, nx17, x6.
:- nx8, nx11, x10.
:- x19, nx24, x22.
:- nx3, nx10, x1.
:- x4, x10, nx3.
:- x18, x17, nx7.
:- x9, nx18, nx17.
:- x1, nx9, nx0.
:- x1, x6, nx7.
:- nx14, x5, nx21.
:- x12, x17, nx9.
:- nx6, nx20, x10.
:- nx9, nx23, nx19.
:- x2, nx10, nx19.
:- x19, nx24, nx17.
:- nx5, nx17, nx6.
:- nx8, x2, x24.
:- nx7, nx12, x9.
:- nx18, x9, x7.
:- nx19, x2, nx7.
:- x8, nx17, nx2.
:- nx24, x11, nx15.
:- x24, x10, nx2.
:- nx4, x10, x9.
:- nx9, x4, nx6.
:- x10, x19, x21.
:- nx22, x6, nx5.
:- x21, x7, nx8.
:- x13, x17, nx8.
:- nx12, nx10, x5.
:- nx13, nx18, nx0.
:- x4, nx8, nx12.
:- x15, x0, x5.
:- x14, nx21, nx20.
:- nx15, x7, x22.
:- nx20, nx8, x7.
:- x11, x5, nx16.
:- nx22, x9, x17.
:- x19, x2, x3.
:- nx5, x4, x8.
:- nx1, x15, nx21.
:- x5, x17, nx23.
:- nx8, x20, x3.
:- x4, x24, x19.
:- x14, x7, nx12.
:- x10, nx14, nx4.
:- nx13, nx19, nx17.
:- x7, x12, x23.
:- x18, nx0, nx20.
:- x5, nx9, x4.
:- x8, x21, x14.
:- nx17, nx11, nx15.
:- x12, x6, nx9.
:- x18, x23, x0.
:- x20, x4, nx2.
:- x16, nx21, nx11.
:- nx22, nx14, x11.
:- nx21, x18, nx15.
:- x17, x0, x8.
:- x23, nx16, x6.
:- x13, nx23, nx22.
:- nx19, x21, x16.
