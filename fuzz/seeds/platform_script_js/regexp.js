var s = 'The quick brown fox jumps over the lazy dog';
var m = s.match(/(\w+)\s+(\w+)/g);
var t = s.replace(/o/g, '0').split(' ').join('-');
var re = new RegExp('^(a+)+$');
re.test('aaaaaaaaaaaaaaaaaaaab');
