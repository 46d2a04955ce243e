var a = [];
for (var i = 0; i < 1000; i++) a.push(i * i);
a.sort(function (x, y) { return y - x; });
var s = '';
while (s.length < 10000) s += s + 'x';
do { i--; } while (i > 0);
switch (i) { case 0: break; default: throw new Error('no'); }
