var d = new ActiveXObject('Scripting.Dictionary');
d.Add('a', 1);
d.Add('b', 2);
var keys = [d.Count, d.Exists('a')];
var date = new Date(2024, 0, 31);
var json = JSON.stringify({ k: keys, d: date.getTime(), n: [1.5, -0, NaN] });
var back = JSON.parse(json);
Duktape.fin(back, function () { var x = 0; for (;;) { x++; } });
