select 'unterminated
