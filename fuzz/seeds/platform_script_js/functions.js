function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
var r = fib(10);
var o = { a: 1, b: [1, 2, 3], c: function (x) { return x * 2; } };
for (var k in o) { r += String(k).length; }
try { null.x; } catch (e) { r += e.message.length; }
