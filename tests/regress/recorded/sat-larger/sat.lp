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
x25 :- not nx25. nx25 :- not x25.
x26 :- not nx26. nx26 :- not x26.
x27 :- not nx27. nx27 :- not x27.
x28 :- not nx28. nx28 :- not x28.
x29 :- not nx29. nx29 :- not x29.
x30 :- not nx30. nx30 :- not x30.
x31 :- not nx31. nx31 :- not x31.
x32 :- not nx32. nx32 :- not x32.
x33 :- not nx33. nx33 :- not x33.
x34 :- not nx34. nx34 :- not x34.
x35 :- not nx35. nx35 :- not x35.
x36 :- not nx36. nx36 :- not x36.
x37 :- not nx37. nx37 :- not x37.
x38 :- not nx38. nx38 :- not x38.
x39 :- not nx39. nx39 :- not x39.
x40 :- not nx40. nx40 :- not x40.
x41 :- not nx41. nx41 :- not x41.
x42 :- not nx42. nx42 :- not x42.
x43 :- not nx43. nx43 :- not x43.
x44 :- not nx44. nx44 :- not x44.
x45 :- not nx45. nx45 :- not x45.
x46 :- not nx46. nx46 :- not x46.
x47 :- not nx47. nx47 :- not x47.
x48 :- not nx48. nx48 :- not x48.
x49 :- not nx49. nx49 :- not x49.
x50 :- not nx50. nx50 :- not x50.
x51 :- not nx51. nx51 :- not x51.
x52 :- not nx52. nx52 :- not x52.
x53 :- not nx53. nx53 :- not x53.
x54 :- not nx54. nx54 :- not x54.
x55 :- not nx55. nx55 :- not x55.
x56 :- not nx56. nx56 :- not x56.
x57 :- not nx57. nx57 :- not x57.
x58 :- not nx58. nx58 :- not x58.
x59 :- not nx59. nx59 :- not x59.
x60 :- not nx60. nx60 :- not x60.
x61 :- not nx61. nx61 :- not x61.
x62 :- not nx62. nx62 :- not x62.
x63 :- not nx63. nx63 :- not x63.
x64 :- not nx64. nx64 :- not x64.
x65 :- not nx65. nx65 :- not x65.
x66 :- not nx66. nx66 :- not x66.
x67 :- not nx67. nx67 :- not x67.
x68 :- not nx68. nx68 :- not x68.
x69 :- not nx69. nx69 :- not x69.
:- nx17, x8, nx32.
:- nx48, x26, nx12.
:- x0, nx57, x34.
:- nx40, x3, x2.
:- x48, x27, x54.
:- nx63, nx29, nx44.
:- x37, x2, x53.
:- x23, x37, x15.
:- nx64, x54, x24.
:- nx64, x50, nx4.
:- nx22, x46, nx47.
:- nx20, x66, nx50.
:- nx39, nx50, nx21.
:- nx25, nx69, x29.
:- x45, x58, x34.
:- x49, x65, nx16.
:- x7, nx61, x46.
:- nx62, x45, x53.
:- x42, x58, x3.
:- nx23, x11, nx32.
:- x2, nx57, nx1.
:- nx23, nx44, x37.
:- nx21, nx34, nx37.
:- nx3, x39, nx49.
:- x32, nx65, x26.
:- nx28, x2, nx50.
:- x64, x54, x69.
:- x66, nx57, x28.
:- x41, nx54, nx7.
:- x6, nx39, x9.
:- nx20, x53, x32.
:- x27, x58, x21.
:- nx65, nx4, x48.
:- nx55, x24, nx63.
:- x63, nx2, nx41.
:- x20, x25, nx41.
:- x54, x27, x34.
:- x44, x68, nx62.
:- nx5, x10, nx17.
:- nx42, nx64, nx32.
:- nx62, nx17, nx13.
:- nx18, x16, x43.
:- x9, nx28, nx10.
:- x68, nx14, nx58.
:- nx37, x1, x11.
:- nx24, nx30, x53.
:- x20, nx13, x55.
:- nx37, nx32, nx61.
:- x3, nx1, nx37.
:- x51, x8, nx40.
:- x27, nx69, x60.
:- nx39, x25, nx31.
:- x57, nx11, nx43.
:- x41, x23, x40.
:- x31, x42, x12.
:- x31, nx28, nx2.
:- nx9, x2, nx1.
:- x19, nx12, x64.
:- x22, nx19, nx18.
:- x65, nx37, x16.
:- nx4, nx40, nx26.
:- x31, nx32, nx8.
:- x32, nx69, nx56.
:- nx43, x21, x33.
:- x2, x7, nx45.
:- nx35, nx50, nx51.
:- x22, x67, nx40.
:- nx28, nx30, nx40.
:- x52, nx43, x35.
:- x65, x47, nx20.
:- x38, x47, x21.
:- nx15, nx65, nx48.
:- x6, nx63, x50.
:- x21, nx69, nx5.
:- x12, nx34, x10.
:- x10, nx56, x30.
:- x55, nx50, x21.
:- nx62, x27, x15.
:- nx37, x35, x31.
:- nx67, x56, nx2.
:- nx33, x26, nx22.
:- x32, nx57, x21.
:- x26, x49, nx36.
:- x1, x69, x37.
:- nx17, x9, nx64.
:- nx45, nx67, nx41.
:- nx39, x69, x51.
:- x14, x48, x26.
:- x65, x25, x59.
:- x39, x21, nx57.
:- x0, nx49, x54.
:- x8, x63, x31.
:- x52, x19, x50.
:- x1, nx44, x33.
:- x38, nx19, nx59.
:- nx5, x34, nx65.
:- nx8, x56, nx2.
:- x11, nx51, nx35.
:- nx42, x34, x8.
:- x47, nx59, nx65.
:- nx34, nx45, nx29.
:- nx33, x42, nx28.
:- x3, x51, nx40.
:- x34, nx24, x9.
:- nx56, nx18, x33.
:- x56, nx46, x39.
:- nx39, nx8, x13.
:- x23, nx5, x7.
:- x4, x63, x67.
:- x43, nx35, nx15.
:- nx29, nx63, nx57.
:- nx36, x59, nx49.
:- nx14, x27, x10.
:- x40, nx49, x36.
:- nx19, x3, x1.
:- nx48, x32, nx16.
:- nx1, x4, nx68.
:- nx35, nx15, x55.
:- nx35, x24, x57.
:- nx31, x7, x22.
:- x66, x7, x45.
:- x68, x54, x8.
:- x9, nx32, x22.
:- x54, x5, x6.
:- x64, nx47, x12.
:- x56, x16, nx50.
:- nx67, nx34, nx11.
:- nx49, nx7, x33.
:- nx14, nx38, x12.
:- x42, x43, x65.
:- x13, x16, x57.
:- x66, x68, nx3.
:- nx20, nx25, nx47.
:- nx16, x8, x5.
:- nx53, nx38, x40.
:- nx64, nx1, x67.
:- x41, nx8, x57.
:- nx48, x10, x7.
:- nx32, x31, x43.
:- x51, nx39, x59.
:- x3, x18, x32.
:- x23, x52, x6.
:- nx13, x26, x33.
:- x9, nx27, x22.
:- x62, x36, x28.
:- x30, x54, x57.
:- nx61, nx9, x32.
:- nx48, x65, x62.
:- x54, nx5, nx45.
:- nx38, nx0, x69.
:- x40, x69, x36.
:- nx66, nx52, nx39.
:- x17, x20, x32.
:- nx4, x47, x53.
:- nx2, nx11, x0.
:- nx47, x61, nx43.
:- x18, x53, nx2.
:- nx16, x36, x52.
:- x35, nx55, x42.
:- nx62, nx51, x54.
:- nx29, nx3, x13.
:- nx51, x23, x0.
:- nx27, x68, x54.
:- x13, x53, nx15.
:- x6, nx27, nx11.
:- nx65, x63, nx50.
:- x49, nx25, x21.
:- x68, x36, x63.
:- nx43, x62, x13.
:- x34, nx7, x69.
:- nx12, x29, nx65.
:- nx16, x32, x24.
:- nx7, nx68, nx65.
:- nx39, nx34, nx62.
:- x43, x22, nx23.
:- nx19, x7, x64.
:- nx27, nx40, x63.
:- x32, x28, nx11.
:- x22, x14, x28.
:- nx39, nx54, nx41.
:- x28, x10, nx35.
:- nx66, nx48, nx2.
:- nx18, x5, nx44.
:- x40, nx31, nx34.
:- nx51, nx47, nx30.
:- x41, x14, x45.
:- nx16, x34, x51.
:- x60, nx53, nx68.
:- x38, nx17, nx6.
:- nx55, x35, x69.
:- nx33, nx60, nx16.
:- x69, nx46, nx64.
:- x16, nx19, x9.
:- nx27, nx61, nx42.
:- nx48, x56, nx51.
:- nx1, x68, x16.
:- x58, nx3, x55.
:- nx52, nx51, nx59.
:- x0, x5, x14.
:- x34, nx45, x60.
:- x30, nx13, nx45.
:- nx40, x54, x44.
:- nx7, nx55, x53.
:- nx56, nx30, nx66.
:- x65, nx22, nx69.
:- x15, nx2, x61.
:- nx22, nx50, x29.
:- nx31, x59, x60.
:- nx24, nx55, nx56.
:- nx34, nx16, x19.
:- x9, x23, x58.
:- x36, x19, nx67.
:- x50, x29, x68.
:- x31, nx54, nx20.
:- nx68, nx20, nx22.
:- x30, x5, x66.
:- nx68, nx9, x31.
:- x6, x49, nx11.
:- nx66, x30, nx1.
:- x53, x21, nx17.
:- x68, x57, x64.
:- x49, nx25, nx63.
:- x35, nx22, nx10.
:- nx32, nx44, nx49.
:- nx16, x32, x28.
:- x25, nx69, nx54.
:- nx58, x50, nx25.
:- nx7, x3, x51.
:- nx16, nx68, nx69.
:- nx36, x25, nx50.
:- x18, nx44, x62.
:- nx26, x59, x2.
:- x47, nx56, x32.
:- nx20, nx16, x13.
:- nx26, x64, x50.
:- x49, x66, x17.
:- x15, x25, nx48.
:- nx4, nx21, nx64.
:- nx53, x51, x34.
:- x23, nx2, nx58.
:- nx68, x43, nx31.
:- x54, x56, nx24.
:- nx65, nx49, x66.
:- nx8, x43, nx6.
:- nx18, x36, x60.
:- x50, x11, x51.
:- nx50, x34, x45.
:- nx61, x2, x54.
:- nx35, x8, x46.
:- nx14, x4, nx67.
:- nx47, x4, x9.
:- x57, x42, x64.
:- nx41, x46, x27.
:- nx51, nx40, nx65.
:- x33, x47, nx4.
:- x33, x50, nx36.
:- nx21, nx34, x52.
:- nx33, x30, nx26.
:- x65, nx38, nx26.
:- nx37, x66, x17.
:- nx4, nx3, x40.
:- x67, nx54, nx23.
:- x16, nx64, x15.
:- x46, x58, nx42.
:- nx1, x62, nx4.
:- x29, nx10, x67.
:- nx26, x56, nx36.
:- nx9, x24, x23.
:- nx54, nx60, nx46.
:- x55, nx43, x9.
:- x63, x64, x61.
:- x57, x60, x21.
:- nx50, nx69, x33.
:- x58, nx45, nx29.
:- x42, nx18, nx49.
:- x1, nx32, nx69.
:- nx43, nx39, nx6.
:- x8, x16, nx37.
:- nx23, nx64, x46.
:- nx59, nx9, nx25.
:- x30, nx28, x31.
:- x38, x46, nx0.
:- x21, nx18, nx3.
:- x65, nx62, x40.
:- x35, x54, x1.
:- x14, x64, x28.
:- x33, nx55, x47.
:- nx65, nx20, x16.
:- nx27, x0, nx7.
:- x7, nx1, nx4.
:- nx1, nx27, x60.
:- nx32, x29, nx23.
:- nx57, nx4, x42.
:- nx64, nx11, x23.
:- x12, nx7, x40.
:- x19, x29, nx5.
:- x11, x56, nx25.
:- nx25, x6, x14.
