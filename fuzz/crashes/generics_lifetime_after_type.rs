struct P<T, 'a>;
